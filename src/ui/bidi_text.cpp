#include "ui/bidi_text.h"

#include "ui/painted_parts.h"

#include <QPainter>
#include <QRectF>

namespace {

constexpr char16_t kLri = 0x2066;
constexpr char16_t kRli = 0x2067;
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kPdi = 0x2069;

// What a character does for the rule.
enum class Role {
  Core,   // starts and ends a run: Latin letters, Western and Arabic-Indic digits
  Sign,   // belongs to a run it touches or sits inside: + - # % $ . , : / ( ) _ @ " and the like
  Space,  // belongs to a run only between two of its cores
  Break,  // ends a run: Arabic letters, bullets, dashes, tabs, line ends, isolates
};

// Neutral signs that belong to codes, paths and names rather than to the sentence around them.
bool isCodeSign(char32_t c) {
  switch (c) {
    case u'#': case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u'&':
    case u'@': case u'_': case u'\\': case u'"': case u'\'': case u'*': case u'~': case u'=':
    case u'<': case u'>': case u'|': case u'^':
      return true;
    default:
      return false;
  }
}

Role roleOf(char32_t c) {
  switch (QChar::direction(c)) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirAN:
      return Role::Core;
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirNSM:
    case QChar::DirBN:
      return Role::Sign;
    case QChar::DirCS:
      return c == 0x060C ? Role::Break : Role::Sign;  // the Arabic comma belongs to the sentence
    case QChar::DirWS:
      return Role::Space;
    case QChar::DirON:
      return isCodeSign(c) ? Role::Sign : Role::Break;
    default:
      return Role::Break;
  }
}

// Punctuation of the sentence, not of the value it touches ("Stripe:", "4,500.").
bool isSentenceMark(char32_t c) { return c == u'.' || c == u',' || c == u':' || c == u';' || c == u'!' || c == u'?'; }

bool isClosing(char32_t c) { return c == u')' || c == u']' || c == u'}'; }
bool isOpening(char32_t c) { return c == u'(' || c == u'[' || c == u'{'; }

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

}  // namespace

QString isolateText(const QString& text) { return QChar(kLri) + text + QChar(kPdi); }

QString bidiLine(const QString& text) {
  const QList<Point> points = codePoints(text);
  const qsizetype n = points.size();
  bool anyCore = false;
  for (const Point& p : points) anyCore = anyCore || roleOf(p.c) == Role::Core;
  if (!anyCore) return text;
  const auto indexOf = [&](qsizetype point) { return point < n ? points[point].at : text.size(); };
  const auto roleAt = [&](qsizetype point) { return roleOf(points[point].c); };

  QString out;
  out.reserve(text.size() + 8);
  qsizetype i = 0;  // first code point not yet copied
  while (i < n) {
    // The next letter or digit, stepping over runs isolated already.
    qsizetype c = i;
    while (c < n && roleAt(c) != Role::Core) {
      const char32_t ch = points[c].c;
      if (ch == kLri || ch == kRli || ch == kFsi) {
        for (int depth = 0; c < n; ++c) {
          if (points[c].c == kLri || points[c].c == kRli || points[c].c == kFsi) ++depth;
          if (points[c].c == kPdi && --depth == 0) break;
        }
      }
      ++c;
    }
    if (c >= n) break;
    // Signs written against it lead the run ("+964", "#12", "{\"key"), sentence marks aside.
    qsizetype start = c;
    while (start > i && roleAt(start - 1) == Role::Sign) --start;
    while (start < c && isSentenceMark(points[start].c)) ++start;
    // The run goes on over signs and spaces as long as another letter or digit follows.
    qsizetype lastCore = c;
    for (qsizetype j = c + 1; j < n && roleAt(j) != Role::Break; ++j)
      if (roleAt(j) == Role::Core) lastCore = j;
    // Signs written against its end trail it ("60+", "50%", "\"}"), but for sentence marks and
    // brackets it did not open.
    qsizetype end = lastCore + 1;
    while (end < n && roleAt(end) == Role::Sign) ++end;
    int open = 0;
    for (qsizetype k = start; k <= lastCore; ++k) {
      if (isOpening(points[k].c)) ++open;
      if (isClosing(points[k].c) && open > 0) --open;
    }
    qsizetype kept = lastCore + 1;
    for (qsizetype k = lastCore + 1; k < end; ++k) {
      const char32_t ch = points[k].c;
      if (isOpening(ch)) ++open;
      const bool unmatched = isClosing(ch) && open-- <= 0;
      if (!isSentenceMark(ch) && !unmatched) kept = k + 1;
      if (unmatched) break;
    }
    end = kept;
    out += QStringView(text).mid(indexOf(i), indexOf(start) - indexOf(i));
    out += QChar(kLri);
    out += QStringView(text).mid(indexOf(start), indexOf(end) - indexOf(start));
    out += QChar(kPdi);
    i = end;
  }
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
  painter->drawText(rect, flags | Qt::TextForceRightToLeft, shown);
  painted::text(painter, rect, flags | Qt::TextForceRightToLeft, shown);
  painter->restore();
}
