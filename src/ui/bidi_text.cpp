#include "ui/bidi_text.h"

#include "ui/painted_parts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextLayout>
#include <cmath>
#include <optional>

namespace {

constexpr char16_t kLri = 0x2066;
constexpr char16_t kRli = 0x2067;
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kPdi = 0x2069;

// What a character does for the rule. Only what the plain bidirectional algorithm gets wrong is
// isolated: Western digits after Arabic become Arabic numbers, so their signs ("+964", "50%",
// "2026-12-15") fall away from them and spaced groups ("0770 123 4567") come out in reverse; a
// sign before a Latin code ("#INV-12") goes to the wrong side; Arabic-Indic digits in a Latin code
// ("LIC-٤٤") leave it. Other Arabic-Indic digits, brackets around Arabic words, signs between plain
// numbers ("2×6", "0 - 7") and a plus after a plain number ("60+") already read right and are left
// alone.
enum class Role {
  Core,     // starts and ends a run: Latin letters and Western digits (and a code's Arabic-Indic ones)
  Sign,     // belongs to a run it touches or sits inside: + - # % $ . , : / _ @ " and the like
  Bracket,  // belongs to a run only together with its pair
  Space,    // belongs to a run only between two of its cores
  Mark,     // other signs (× • = |): inside a run only after a Latin letter, where the plain
            // algorithm keeps them in the Latin text anyway
  Break,    // ends a run: Arabic letters and digits, tabs, line ends, isolates
};

// Neutral signs that belong to codes, paths and addresses rather than to the sentence around them.
bool isCodeSign(char32_t c) {
  switch (c) {
    case u'&': case u'@': case u'_': case u'\\': case u'"': case u'\'':
      return true;
    default:
      return false;
  }
}

bool isOpening(char32_t c) { return c == u'(' || c == u'[' || c == u'{'; }
bool isClosing(char32_t c) { return c == u')' || c == u']' || c == u'}'; }
char32_t pairOf(char32_t c) {
  switch (c) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u')': return u'(';
    case u']': return u'[';
    case u'}': return u'{';
    default: return 0;
  }
}

Role roleOf(char32_t c) {
  switch (QChar::direction(c)) {
    case QChar::DirL:
    case QChar::DirEN:
      return Role::Core;
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirBN:
      return Role::Sign;
    case QChar::DirCS:
      return c == 0x060C ? Role::Break : Role::Sign;  // the Arabic comma belongs to the sentence
    case QChar::DirAN:
      // The Arabic decimal and thousands separators inside a Western number ("12٫5").
      return c == 0x066B || c == 0x066C ? Role::Sign : Role::Break;
    case QChar::DirWS:
      return Role::Space;
    case QChar::DirON:
      if (isOpening(c) || isClosing(c)) return Role::Bracket;
      return isCodeSign(c) ? Role::Sign : Role::Mark;
    default:
      return Role::Break;
  }
}

bool isLatinCore(char32_t c) { return QChar::direction(c) == QChar::DirL; }

bool isArabicIndicDigit(char32_t c) { return QChar::direction(c) == QChar::DirAN && QChar::isDigit(c); }

// A plus or a minus after a plain number is the number's suffix ("60+ يوم"): the plain algorithm
// puts it after the number in the reading order, a run would put it before.
bool isTrailingSign(char32_t c) { return QChar::direction(c) == QChar::DirES; }

// Punctuation of the sentence, not of the value it touches ("Stripe:", "4,500.").
bool isSentenceMark(char32_t c) { return c == u'.' || c == u',' || c == u':' || c == u';' || c == u'!' || c == u'?'; }

// The code points of `text` with the index each starts at.
struct Point {
  char32_t c;
  qsizetype at;
};

QList<Point> codePoints(const QString& text) {
  QList<Point> out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out.append({QChar::surrogateToUcs4(ch, text.at(i + 1)), i});
      ++i;
    } else {
      out.append({ch.unicode(), i});
    }
  }
  return out;
}

bool opensIsolate(char32_t c) { return c == kLri || c == kRli || c == kFsi; }

// One left-to-right run: [start, end) in code points.
struct Run {
  qsizetype start = 0;
  qsizetype end = 0;
};

class RunFinder {
 public:
  explicit RunFinder(const QList<Point>& points) : m_points(points), m_n(points.size()), m_codeDigits(m_n, false) {
    findCodeDigits();
  }

  // The next run at or after `from`, or none.
  std::optional<Run> next(qsizetype from) const {
    const qsizetype core = nextCore(from);
    if (core >= m_n) return std::nullopt;
    // Signs written against it lead the run ("+964", "#12", "\"key").
    qsizetype start = core;
    while (start > from && (role(start - 1) == Role::Sign || role(start - 1) == Role::Bracket)) --start;
    // It goes on over signs, spaces and brackets as long as another letter or digit follows. Until
    // a Latin letter, digits keep only digits across a space ("0770 123 4567"): a word after them
    // reads as the next word of the sentence, as the plain algorithm has it.
    // A sign standing alone between spaces parts two numbers ("0 - 7 أيام"): each reads as a number
    // of the sentence, the first on the right, as with "×".
    qsizetype last = core;
    bool latin = false;
    bool spaced = false;
    for (qsizetype j = core; j < m_n; ++j) {
      const Role r = role(j);
      if (r == Role::Break || (r == Role::Mark && !latin)) break;
      if (r == Role::Sign && !latin && spaced && j + 1 < m_n && role(j + 1) == Role::Space) break;
      if (r == Role::Space) spaced = true;
      if (r != Role::Core) continue;
      const bool letter = isLatinCore(m_points[j].c);
      if (spaced && letter && !latin) break;
      last = j;
      latin = latin || letter;
      spaced = false;
    }
    return fitted(start, core, last);
  }

 private:
  // A combining mark goes with the letter it sits on (an Arabic vowel sign is never pulled into
  // a run of digits after it).
  Role role(qsizetype i) const {
    while (i > 0 && QChar::direction(m_points[i].c) == QChar::DirNSM) --i;
    return m_codeDigits[i] ? Role::Core : roleOf(m_points[i].c);
  }

  // Arabic-Indic digits written against Latin letters make one code with them ("LIC-٤٤"): they
  // belong to its run. Alone, or apart from Latin letters, they are Arabic numbers of the sentence.
  void findCodeDigits() {
    const auto glued = [&](qsizetype i) {
      const char32_t c = m_points[i].c;
      const Role r = roleOf(c);
      return r == Role::Core || r == Role::Sign || isArabicIndicDigit(c) || QChar::direction(c) == QChar::DirNSM;
    };
    for (qsizetype from = 0; from < m_n;) {
      if (!glued(from)) {
        ++from;
        continue;
      }
      qsizetype to = from;
      bool latin = false;
      for (; to < m_n && glued(to); ++to) latin = latin || isLatinCore(m_points[to].c);
      if (latin)
        for (qsizetype k = from; k < to; ++k) m_codeDigits[k] = isArabicIndicDigit(m_points[k].c);
      from = to;
    }
  }

  qsizetype nextCore(qsizetype from) const {
    qsizetype c = from;
    while (c < m_n && role(c) != Role::Core) {
      if (opensIsolate(m_points[c].c)) {
        // A run isolated already is stepped over whole.
        for (int depth = 0; c < m_n; ++c) {
          if (opensIsolate(m_points[c].c)) ++depth;
          if (m_points[c].c == kPdi && --depth == 0) break;
        }
      }
      ++c;
    }
    return c;
  }

  // Signs written against the end of [.., last] trail it ("50%", "\"}", "C++"), up to `limit`.
  qsizetype trailed(qsizetype last, qsizetype limit) const {
    qsizetype end = last + 1;
    while (end < limit && (role(end) == Role::Sign || role(end) == Role::Bracket)) ++end;
    return end;
  }

  // The run trimmed to what belongs to it: no sentence mark at either end ("Stripe:", "4,500."),
  // no plus or minus after a run of numbers ("60+") and a bracket only together with its pair; the
  // run stops before a bracket without one.
  Run fitted(qsizetype start, qsizetype core, qsizetype last) const {
    qsizetype end = trailed(last, m_n);
    for (;;) {
      while (start < core && isSentenceMark(m_points[start].c)) ++start;
      bool latin = false;
      for (qsizetype k = core; k <= last; ++k) latin = latin || isLatinCore(m_points[k].c);
      qsizetype kept = last + 1;
      for (qsizetype k = last + 1; k < end; ++k)
        if (!isSentenceMark(m_points[k].c) && (latin || !isTrailingSign(m_points[k].c))) kept = k + 1;
      end = kept;
      const qsizetype lone = loneBracket(start, end);
      if (lone < 0) return {start, end};
      if (lone < core) {
        start = lone + 1;
      } else if (lone > last) {
        end = lone;
      } else {
        for (qsizetype k = core; k < lone; ++k)
          if (role(k) == Role::Core) last = k;
        end = trailed(last, lone);
      }
    }
  }

  // The first bracket in [start, end) without its pair there, or -1.
  qsizetype loneBracket(qsizetype start, qsizetype end) const {
    QList<qsizetype> open;
    for (qsizetype k = start; k < end; ++k) {
      const char32_t c = m_points[k].c;
      if (roleOf(c) != Role::Bracket) continue;
      if (isOpening(c)) {
        open.append(k);
      } else if (!open.isEmpty() && m_points[open.back()].c == pairOf(c)) {
        open.removeLast();
      } else {
        return open.isEmpty() ? k : open.front();
      }
    }
    return open.isEmpty() ? -1 : open.front();
  }

  const QList<Point>& m_points;
  const qsizetype m_n;
  QList<bool> m_codeDigits;  // Arabic-Indic digits that are part of a code
};

// Whether `run` is the whole text but for the sentence marks that end it ("FAQ triple 1?", "Nova
// 200g!"): a Latin sentence of its own, whose marks end it on its own side, not the line's.
bool latinSentence(const QList<Point>& points, const Run& run) {
  for (qsizetype k = 0; k < run.start; ++k)
    if (QChar::direction(points[k].c) != QChar::DirWS) return false;
  if (run.end >= points.size()) return false;
  for (qsizetype k = run.end; k < points.size(); ++k)
    if (!isSentenceMark(points[k].c)) return false;
  for (qsizetype k = run.start; k < run.end; ++k)
    if (isLatinCore(points[k].c)) return true;
  return false;
}

// The isolate marks draw nothing, but none of the app's fonts has them: the system lends them a
// fallback font, and a fallback taller than the app's font makes its line taller than the label
// measured (the label measures the text without marks). They keep the font of their text.
QList<QTextLayout::FormatRange> isolateMarksInOwnFont(const QString& text, QFont font) {
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
  QTextCharFormat own;
  own.setFont(font);
  QList<QTextLayout::FormatRange> ranges;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c != kLri && c != kRli && c != kFsi && c != kPdi) continue;
    if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == i)
      ++ranges.back().length;
    else
      ranges.append({int(i), 1, own});
  }
  return ranges;
}

}  // namespace

Qt::LayoutDirection lineDirection(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
      c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
    const QChar::Direction d = QChar::direction(c);
    if (d == QChar::DirR || d == QChar::DirAL) return Qt::RightToLeft;
  }
  return Qt::LeftToRight;
}

QString isolateText(const QString& text) { return QChar(kLri) + text + QChar(kPdi); }

QString bidiLine(const QString& text) {
  const QList<Point> points = codePoints(text);
  const qsizetype n = points.size();
  const auto indexOf = [&](qsizetype point) { return point < n ? points[point].at : text.size(); };
  const RunFinder runs(points);
  QString out;
  qsizetype i = 0;  // first code point not yet copied
  while (std::optional<Run> run = runs.next(i)) {
    out += QStringView(text).mid(indexOf(i), indexOf(run->start) - indexOf(i));
    if (latinSentence(points, *run)) run->end = n;
    out += QChar(kLri);
    out += QStringView(text).mid(indexOf(run->start), indexOf(run->end) - indexOf(run->start));
    out += QChar(kPdi);
    i = run->end;
  }
  if (i == 0) return text;
  out += QStringView(text).mid(indexOf(i));
  return out;
}

QString rightToLeftLine(const QString& text) { return QChar(kRli) + bidiLine(text) + QChar(kPdi); }

void drawBidiText(QPainter* painter, const QRectF& rect, int flags, const QString& text) {
  painter->save();
  painter->setLayoutDirection(Qt::RightToLeft);
  if (!(flags & Qt::AlignAbsolute)) {
    const int horizontal = flags & (Qt::AlignLeft | Qt::AlignRight);
    if (horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight || horizontal == 0) {
      flags &= ~int(Qt::AlignLeft | Qt::AlignRight);
      if (!(flags & (Qt::AlignHCenter | Qt::AlignJustify))) flags |= horizontal == Qt::AlignRight ? Qt::AlignLeft : Qt::AlignRight;
    }
    flags |= Qt::AlignAbsolute;
  }
  const QString shown = bidiLine(text);
  drawRightToLeftText(painter, rect, flags, shown);
  painted::text(painter, rect, flags | Qt::TextForceRightToLeft, shown);
  painter->restore();
}

void drawTextLine(QPainter* painter, const QRectF& rect, int flags, const QString& text) {
  const QString shown = bidiLine(text);
  flags &= ~int(Qt::TextForceLeftToRight | Qt::TextForceRightToLeft);
  flags |= lineDirection(text) == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
  painter->drawText(rect, flags, shown);
  painted::text(painter, rect, flags, shown);
}

void drawRightToLeftText(QPainter* painter, const QRectF& rect, int flags, const QString& shown) {
  flags |= Qt::TextForceRightToLeft;
  constexpr int kOwnWays = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextHideMnemonic |
                           Qt::TextIncludeTrailingSpaces | Qt::TextJustificationForced;
  if (!(flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere)) || (flags & kOwnWays) || shown.contains(QLatin1Char('\t'))) {
    painter->drawText(rect, flags, shown);
    return;
  }
  // Laid out as drawText() lays it out (the lines break where a label measured them), but each
  // line placed by its own advance: drawText() moves a right-aligned line that ends in a space
  // further left by that space, and its first letters go over the edge.
  if (!(flags & Qt::AlignAbsolute) && (flags & (Qt::AlignLeft | Qt::AlignRight)))
    flags ^= Qt::AlignLeft | Qt::AlignRight;
  QString text = shown;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(text, painter->font(), painter->device());
  layout.setFormats(isolateMarksInOwnFont(text, painter->font()));
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setWrapMode(flags & Qt::TextWrapAnywhere ? QTextOption::WrapAnywhere : QTextOption::WordWrap);
  layout.setTextOption(option);
  const qreal leading = QFontMetricsF(painter->font(), painter->device()).leading();
  qreal height = -leading;  // leading between lines only
  qreal width = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(rect.width());
    height = std::ceil(height + leading);  // lines on whole pixels
    line.setPosition(QPointF(0, height));
    height += line.ascent() + line.descent();
    width = std::max(width, line.horizontalAdvance());
  }
  layout.endLayout();
  qreal top = rect.top();
  if (flags & Qt::AlignBottom) top += rect.height() - height;
  else if (flags & Qt::AlignVCenter) top += (rect.height() - height) / 2;
  const bool clip = !(flags & Qt::TextDontClip) && (width > rect.width() || height > rect.height());
  if (clip) {
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
  }
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    qreal left = rect.left();
    if (flags & Qt::AlignRight) left += rect.width() - line.horizontalAdvance();
    else if (flags & Qt::AlignHCenter) left += (rect.width() - line.horizontalAdvance()) / 2;
    line.draw(painter, QPointF(left, top));
  }
  if (clip) painter->restore();
}
