#pragma once
// The one on/off switch of the app: a track with a sliding knob, primary colour when on.

#include <QCheckBox>
#include <QWidget>

// A checkbox drawn as a sliding switch (primary colour when on). Its label sits right beside the
// track on the side after it, however wide the widget is stretched, and only the track and the
// label take a press: a wide cell's empty end never toggles it.
class ToggleSwitch final : public QCheckBox {
  Q_OBJECT
 public:
  explicit ToggleSwitch(const QString& text = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Where the track and the label are painted (widget coordinates; the label's is empty without text).
  QRect trackRect() const;
  QRect labelRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint& pos) const override;
};

// A switch row: title and subtitle at the start, the switch at the end.
class SwitchRow final : public QWidget {
  Q_OBJECT
 public:
  SwitchRow(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);
  bool isOn() const;
  void setOn(bool on);
  ToggleSwitch* toggle() const { return m_switch; }

 Q_SIGNALS:
  void toggled(bool on);

 private:
  ToggleSwitch* m_switch;
};
