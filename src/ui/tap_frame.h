#pragma once
// A frame that runs a function when it is clicked (a card that opens its record). The click is a
// left-button release inside the frame; buttons inside the card keep their own clicks.

#include <QFrame>
#include <functional>

class TapFrame : public QFrame {
 public:
  explicit TapFrame(std::function<void()> onTap = {}, QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void()> m_onTap;
};
