/*
 * A marquee control showing text items on one line: it scrolls them on a shared tick and lets the
 * user drag (pan) them. Items are measured into widths and cycle spans; MarqueeLayout turns these
 * and the offset into a frame. paintFrame draws that frame with a QPainter, or into an image strip
 * sent to a ServerFrame window once one is obtained. Key lookups go through a case-folded index
 * rebuilt when stale. Setters that change the layout re-run UpdateScrolling, which remeasures and
 * starts or stops the timer.
 */
#include "MsgScroller.h"

#include "MouseCodes.h"
#include "PropertyBag.h"
#include "ServerDrawing.h"
#include "ServerFrame.h"
#include "WinColor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <optional>

namespace {

// The separator shown between items when none is set; it is also the default written and read for
// the property.
const QString DefaultSeperator = QStringLiteral("\u00B7");

// Drawn as plain text on one line: no mark-up, no access keys, no line breaks.
QStaticText plainLine(const QString& text, const QFont& font)
{
    QString line = text;
    // Line breaks become spaces, so "a\r\nb" draws as "a  b" on one line.
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    QStaticText staticText(line);
    staticText.setTextFormat(Qt::PlainText);
    // Preparing with the widget font lays the text out once; each paint then only draws it.
    staticText.prepare(QTransform(), font);
    return staticText;
}

// Only spaces count as blank, as for the host's trim.
bool isBlank(const QString& text)
{
    // An empty string counts as blank too.
    for (QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

// The key as a case-insensitive comparison sees it: each code point folded, a lone surrogate
// counted as the replacement character.
QString foldedKey(const QString& key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        char32_t c = key[i].unicode();
        // A valid surrogate pair is folded as one code point and written back as a pair. A high
        // surrogate not followed by a low one becomes the replacement character.
        if (QChar::isHighSurrogate(c) && i + 1 < key.size() && key[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(key[i], key[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        // Keys that differ only in letter case, such as "Key" and "KEY", fold to the same index
        // entry.
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

// An integer position within 32 bits, or nothing for any other kind of value.
std::optional<qint64> integerIndex(const QVariant& index)
{
    switch (index.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return index.toLongLong();
    default:
        return std::nullopt;
    }
}

} // namespace

using MouseCodes::buttonCode;
using MouseCodes::shiftCode;

// WA_OpaquePaintEvent tells Qt the widget paints its own background. Mouse tracking lets moves
// without a button update the hot item. The one-pixel margins match border style 1.
// UpdateScrolling measures the empty list and stops the timer.
MsgScroller::MsgScroller(QWidget* parent)
    : QWidget(parent), m_backColor(WinColor::ButtonFace), m_foreColor(WinColor::ButtonText),
      m_seperator(DefaultSeperator)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setContentsMargins(1, 1, 1, 1);
    UpdateScrolling();
}

MsgScroller::~MsgScroller()
{
    // m_tick is set only while the timer runs with a positive interval; leaving takes this control
    // off the shared tick.
    if (m_tick)
        m_tick->leave(this);
}

void MsgScroller::markChanged(const QString& key)
{
    // No PropertyChanged is emitted while ReadProperties runs.
    if (!m_readingProperties)
        emit PropertyChanged(key);
}

void MsgScroller::setBorderStyle(short value)
{
    m_borderStyle = value;
    // Only style 1 draws a one-pixel border, so only it reserves margins; any other value leaves
    // the whole widget as client area.
    const int margin = value == 1 ? 1 : 0;
    setContentsMargins(margin, margin, margin, margin);
    markChanged(QStringLiteral("Border"));
    // The client area changed size, as a resize would.
    UpdateScrolling();
    update();
}

void MsgScroller::setBackColor(quint32 value)
{
    m_backColor = value;
    // Nothing is redrawn here. The flag makes the next DrawMessages repaint the row in full
    // instead of reusing scrolled pixels.
    m_pictureChanged = true;
    markChanged(QStringLiteral("BackColor"));
}

void MsgScroller::setForeColor(quint32 value)
{
    m_foreColor = value;
    m_pictureChanged = true;
    markChanged(QStringLiteral("ForeColor"));
}

void MsgScroller::setScrollInterval(short milliseconds)
{
    m_scrollInterval = milliseconds;
    // Re-applying the running state rejoins a tick at the new interval. With an interval of 0 or
    // less, the timer stays flagged as enabled but has no tick.
    setTimerRunning(m_timerEnabled);
    markChanged(QStringLiteral("ScrollInterval"));
}

void MsgScroller::setScrollSpeed(short pixels)
{
    // Speeds below 1 are ignored and the old speed kept.
    if (pixels < 1)
        return;
    m_scrollSpeed = pixels;
    markChanged(QStringLiteral("ScrollSpeed"));
}

void MsgScroller::setEnabled(bool value)
{
    m_enabled = value;
    markChanged(QStringLiteral("Enabled"));
}

void MsgScroller::setSeperator(const QString& value)
{
    m_seperator = value;
    markChanged(QStringLiteral("Seperator"));
    UpdateScrolling();
}

void MsgScroller::setAutoScroll(bool value)
{
    m_autoScroll = value;
    markChanged(QStringLiteral("AutoScroll"));
    UpdateScrolling();
}

void MsgScroller::setScroll(bool value)
{
    // Not reported as a property change. When set, the line scrolls whatever its width.
    m_scroll = value;
    UpdateScrolling();
}

void MsgScroller::setAllowPan(bool value)
{
    m_allowPan = value;
    // Read only when a press decides whether to start a drag.
    markChanged(QStringLiteral("Pan"));
}

int MsgScroller::positionOfKey(const QString& key) const
{
    // The index is rebuilt on demand, even from this const lookup.
    if (!m_keyIndexValid)
        const_cast<MsgScroller*>(this)->rebuildKeyIndex();
    const auto found = m_keyIndex.constFind(foldedKey(key));
    if (found == m_keyIndex.constEnd())
        return -1;
    const int i = found.value();
    // The folded index only proposes a candidate; Qt's case-insensitive compare of the stored key
    // decides. Where the two disagree on some characters, the key is reported missing.
    return m_items[i].key.compare(key, Qt::CaseInsensitive) == 0 ? i : -1;
}

void MsgScroller::rebuildKeyIndex()
{
    m_keyIndex.clear();
    m_keyIndex.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        // Items with no key are left out. If two keys fold alike, the later position replaces the
        // earlier one in the hash.
        if (!m_items[i].key.isEmpty())
            m_keyIndex.insert(foldedKey(m_items[i].key), i);
    }
    m_keyIndexValid = true;
}

int MsgScroller::positionOf(const QVariant& index) const
{
    // A string is a key, and a blank one finds nothing. An integer is a 1-based position, so 3
    // gives 2, while 0 or a number past the count gives -1.
    if (index.typeId() == QMetaType::QString)
        return isBlank(index.toString()) ? -1 : positionOfKey(index.toString());
    const std::optional<qint64> position = integerIndex(index);
    if (!position || *position < 1 || *position > m_items.size())
        return -1;
    return int(*position - 1);
}

const cMessageData* MsgScroller::item(int position) const
{
    // Takes the 1-based index frame cells use, so a separator cell's 0 gives nullptr.
    if (position < 1 || position > m_items.size())
        return nullptr;
    return &m_items[position - 1].data;
}

QVariant MsgScroller::ItemData(const QVariant& Index) const
{
    // A missing item reads as an empty variant; ItemColor then reads 0 and List an empty string,
    // and the setters do nothing.
    const int i = positionOf(Index);
    return i < 0 ? QVariant() : m_items[i].data.ItemData;
}

void MsgScroller::setItemData(const QVariant& Index, const QVariant& value)
{
    const int i = positionOf(Index);
    if (i >= 0)
        m_items[i].data.ItemData = value;
}

quint32 MsgScroller::ItemColor(const QVariant& Index) const
{
    const int i = positionOf(Index);
    return i < 0 ? 0 : m_items[i].data.Colour;
}

void MsgScroller::setItemColor(const QVariant& Index, quint32 colour)
{
    const int i = positionOf(Index);
    if (i < 0)
        return;
    m_items[i].data.Colour = colour;
    m_pictureChanged = true;
    // Only a pan redraws at once. Otherwise the colour shows at the next draw, which repaints the
    // row in full because the picture changed.
    if (m_panning)
        DrawMessages();
}

QString MsgScroller::List(const QVariant& Index) const
{
    const int i = positionOf(Index);
    return i < 0 ? QString() : m_items[i].data.Text;
}

void MsgScroller::setList(const QVariant& Index, const QString& text)
{
    const int i = positionOf(Index);
    if (i < 0)
        return;
    m_items[i].data.Text = text;
    // The item is remeasured and everything after it is re-placed, since its width may change.
    MeasureChanged(i, true);
    if (m_panning)
        DrawMessages();
}

void MsgScroller::Refresh()
{
    UpdateScrolling();
    DrawMessages();
}

QVariant MsgScroller::ToggleScroll()
{
    // Only a line that scrolls and is not being dragged pauses or resumes. During a drag the timer
    // state is restored on release instead.
    if (!m_panning && m_scrolling)
        setTimerRunning(!m_timerEnabled);
    return {};
}

void MsgScroller::AddItem(const QString& Text, const QString& key, int Index)
{
    // Text of only spaces, or a key already in use, is refused without notice.
    if (isBlank(Text))
        return;
    Entry entry;
    entry.data.Text = Text;
    // ItemData starts as the key text, even when the key is blank.
    entry.data.ItemData = key;
    if (!isBlank(key)) {
        if (positionOfKey(key) >= 0)
            return;
        entry.key = key;
    }
    int position = int(m_items.size());
    // Index is 1-based and inserts before that item; 0 or less appends, and an Index past the
    // count adds nothing.
    if (Index >= 1) {
        if (Index > m_items.size())
            return;
        position = Index - 1;
    }
    // The metric lists are kept in step only when they already match the items. Otherwise
    // MeasureChanged sees the mismatch and measures everything again.
    const bool measured = m_metrics.size() == m_items.size();
    m_items.insert(position, entry);
    if (measured) {
        m_metrics.insert(position, MarqueeLayout::ItemMetrics());
        m_itemTexts.insert(position, QStaticText());
    }
    // An insert before the end shifts later positions, so the index is dropped. An append adds its
    // own entry, but only to an index that is current.
    if (position + 1 < m_items.size())
        m_keyIndexValid = false;
    else if (m_keyIndexValid && !entry.key.isEmpty())
        m_keyIndex.insert(foldedKey(entry.key), position);
    MeasureChanged(position, true);
}

int MsgScroller::FindItem(const QString& Text) const
{
    // The search text is upper-cased, then compared with each stored text exactly: "abc" matches
    // an item "ABC" but not one stored as "abc". The result is a 1-based position, or 0.
    const QString wanted = Text.toUpper();
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].data.Text == wanted)
            return i + 1;
    }
    return 0;
}

int MsgScroller::FindPosition(const QString& key) const
{
    // Searches the string form of ItemData, which AddItem fills with the key, against the
    // upper-cased key; the result is 1-based, or 0.
    const QString wanted = key.toUpper();
    for (int i = 0; i < m_items.size(); ++i) {
        const QVariant& data = m_items[i].data.ItemData;
        if (data.canConvert<QString>() && data.toString() == wanted)
            return i + 1;
    }
    return 0;
}

bool MsgScroller::FindKey(const QString& key) const
{
    // A blank key never matches, as AddItem stores none.
    return !isBlank(key) && positionOfKey(key) >= 0;
}

void MsgScroller::RemoveItem(const QVariant& Index)
{
    const int i = positionOf(Index);
    if (i < 0)
        return;
    const bool measured = m_metrics.size() == m_items.size();
    m_items.removeAt(i);
    if (measured) {
        m_metrics.removeAt(i);
        m_itemTexts.removeAt(i);
    }
    // Positions after the removed item shift, so the index is always dropped. Re-placing from the
    // item before lets it lose its trailing separator if it is now last.
    m_keyIndexValid = false;
    MeasureChanged(i, false);
}

void MsgScroller::Clear()
{
    m_items.clear();
    m_keyIndex.clear();
    // An empty index is current for an empty list, so the next lookup need not rebuild it. The
    // metric lists are resized by the remeasure.
    m_keyIndexValid = true;
    UpdateScrolling();
}

void MsgScroller::ReadProperties(const PropertyBag& bag)
{
    // While the flag is set, no changes are reported, and the font set below is neither marked nor
    // measured in changeEvent. Nothing is remeasured here; MeasureChanged later sees the new font
    // differ from the measured one.
    m_readingProperties = true;
    m_borderStyle = short(bag.ReadProperty(QStringLiteral("Border"), 1).toInt());
    const int margin = m_borderStyle == 1 ? 1 : 0;
    setContentsMargins(margin, margin, margin, margin);
    // Colours are read as 64-bit integers and cut to 32 bits.
    m_backColor = quint32(bag.ReadProperty(QStringLiteral("BackColor"), WinColor::ButtonFace).toLongLong());
    m_foreColor = quint32(bag.ReadProperty(QStringLiteral("ForeColor"), WinColor::ButtonText).toLongLong());
    m_scrollInterval = short(bag.ReadProperty(QStringLiteral("ScrollInterval"), 120).toInt());
    const QVariant storedFont = bag.ReadProperty(QStringLiteral("Font"));
    if (storedFont.canConvert<QFont>())
        setFont(storedFont.value<QFont>());
    // Taken as stored: the lower bound belongs to the property, not to the saved value.
    m_scrollSpeed = short(bag.ReadProperty(QStringLiteral("ScrollSpeed"), 3).toInt());
    m_seperator = bag.ReadProperty(QStringLiteral("Seperator"), DefaultSeperator).toString();
    m_enabled = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
    m_autoScroll = bag.ReadProperty(QStringLiteral("AutoScroll"), false).toBool();
    m_allowPan = bag.ReadProperty(QStringLiteral("Pan"), true).toBool();
    m_readingProperties = false;
    // Only the timer is reapplied, at the interval just read.
    setTimerRunning(m_timerEnabled);
}

void MsgScroller::WriteProperties(PropertyBag& bag) const
{
    // Each value is written with the default ReadProperties uses. The font's default is the
    // parent's font, or the application font when there is no parent.
    bag.WriteProperty(QStringLiteral("Border"), int(m_borderStyle), 1);
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, WinColor::ButtonFace);
    bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, WinColor::ButtonText);
    bag.WriteProperty(QStringLiteral("ScrollInterval"), int(m_scrollInterval), 120);
    bag.WriteProperty(QStringLiteral("Font"), font(), parentWidget() ? parentWidget()->font() : QApplication::font());
    bag.WriteProperty(QStringLiteral("ScrollSpeed"), int(m_scrollSpeed), 3);
    bag.WriteProperty(QStringLiteral("Seperator"), m_seperator, DefaultSeperator);
    bag.WriteProperty(QStringLiteral("Enabled"), m_enabled, false);
    bag.WriteProperty(QStringLiteral("AutoScroll"), m_autoScroll, false);
    bag.WriteProperty(QStringLiteral("Pan"), m_allowPan, true);
}

QSize MsgScroller::clientSize() const
{
    // The widget minus the border margins.
    return contentsRect().size();
}

void MsgScroller::MeasureMessages()
{
    // An empty separator still spaces items by one blank, and a blank one is used as it is. Any
    // other is padded with a space on each side, so "x" becomes " x ".
    if (m_seperator.isEmpty())
        m_separatorText = QStringLiteral(" ");
    else if (isBlank(m_seperator))
        m_separatorText = m_seperator;
    else
        m_separatorText = u' ' + m_seperator + u' ';
    const QFontMetrics metrics(font());
    m_separatorWidth = metrics.horizontalAdvance(m_separatorText);
    m_separatorStatic = plainLine(m_separatorText, font());
    m_textHeight = metrics.height();
    m_metrics.resize(m_items.size());
    m_itemTexts.resize(m_items.size());
    for (int i = 0; i < m_items.size(); ++i)
        measureItem(i);
    // All spans are rebuilt from the first item.
    placeFrom(0);
    // The recorded font and separator let MeasureChanged tell whether these measurements still
    // hold.
    m_measuredFont = font();
    m_measuredSeperator = m_seperator;
    m_frameStale = true;
    m_pictureChanged = true;
}

void MsgScroller::measureItem(int position)
{
    // m_itemTexts must already be sized to the items. Only the width is set here; the span comes
    // from placeFrom.
    cMessageData& data = m_items[position].data;
    data.Width = QFontMetrics(font()).horizontalAdvance(data.Text);
    m_itemTexts[position] = plainLine(data.Text, font());
}

// Lays the items out one after another from position on; those before it stay where they are.
void MsgScroller::placeFrom(int position)
{
    const int count = int(m_items.size());
    // Starting from the previous item's Right requires the items before the position to be placed
    // already.
    int total = position > 0 ? m_items[position - 1].data.Right : 0;
    for (int i = position; i < count; ++i) {
        cMessageData& data = m_items[i].data;
        data.Left = total;
        // Each item but the last carries the separator after it in its span. Widths 40 and 30 with
        // a separator of 10 give [0,50) and [50,80), for a total of 80.
        total += data.Width + (i + 1 < count ? m_separatorWidth : 0);
        data.Right = total;
        m_metrics[i] = {data.Width, data.Left, data.Right};
    }
    m_totalWidth = count > 0 ? total : 0;
}

void MsgScroller::MeasureChanged(int position, bool changedItem)
{
    // Anything measured with another font or separator, or lists out of step, measures anew.
    if (m_metrics.size() != m_items.size() || !m_measuredFont || *m_measuredFont != font() ||
        m_measuredSeperator != m_seperator) {
        UpdateScrolling();
        return;
    }
    if (changedItem)
        measureItem(position);
    // The item before also changes: it gains or loses the separator after it when it becomes or
    // stops being the last.
    placeFrom(qMax(0, position - 1));
    m_frameStale = true;
    m_pictureChanged = true;
    // Only the scrolling state follows, with no full remeasure.
    UpdateScrollingMeasured();
}

void MsgScroller::UpdateScrolling()
{
    MeasureMessages();
    UpdateScrollingMeasured();
}

void MsgScroller::UpdateScrollingMeasured()
{
    // During a drag the pan owns the offset and the timer until release.
    if (m_panning)
        return;
    if (m_items.isEmpty()) {
        stopTimer();
        m_offset = 0;
        DrawMessages();
        return;
    }
    if (m_scroll)
        m_scrolling = true;
    else
        m_scrolling = m_autoScroll && m_totalWidth > clientSize().width();
    if (m_scrolling) {
        startTimerUnlessRunning();
    } else {
        stopTimer();
        // A still line always shows from its first item.
        m_offset = 0;
        DrawMessages();
    }
}

void MsgScroller::layoutFrame()
{
    MarqueeLayout::Input input;
    // The frame keeps its lists between calls, so they are reused.
    input.items = m_metrics;
    input.separatorWidth = m_separatorWidth;
    input.totalWidth = m_totalWidth;
    input.offset = m_offset;
    input.scrolling = m_scrolling;
    input.panning = m_panning;
    input.size = clientSize();
    input.textHeight = m_textHeight;
    MarqueeLayout::layoutFrame(input, m_frame);
    // Writing the wrapped offset back keeps m_offset within one cycle across ticks.
    m_offset = m_frame.Offset;
    m_frameStale = false;
}

const QPen& MsgScroller::penFor(const QColor& colour)
{
    // Pens are cached by RGBA value in a small list searched in order. The returned reference is
    // used at once by setPen, since a later call may clear the list.
    for (const auto& [rgba, pen] : std::as_const(m_pens)) {
        if (rgba == colour.rgba())
            return pen;
    }
    // A line shows a handful of colours; the bound only guards against a line of many.
    if (m_pens.size() >= 32)
        m_pens.clear();
    m_pens.append({colour.rgba(), QPen(colour)});
    return m_pens.last().second;
}

void MsgScroller::DrawMessages(int shiftedLeft)
{
    // Only what the comparison needs is kept: the frame is laid out in place.
    const QSize previousSize = m_frame.size;
    // These are compared after the relayout to tell a tick from a change in size, font or colour.
    const int previousTop = m_frame.textTop;
    const int previousHeight = m_frame.textHeight;
    const bool previousBands = m_frame.bands;
    layoutFrame();
    // A tick moves only the text row; the bands change with the size, the font or the colour.
    const bool rowOnly = previousSize == m_frame.size && previousTop == m_frame.textTop &&
                         previousHeight == m_frame.textHeight && previousBands && m_frame.bands &&
                         m_bandsBackColor == m_backColor;
    const QRect row =
        QRect(0, m_frame.textTop, m_frame.size.width(), m_frame.textHeight).translated(contentsRect().topLeft());
    if (!rowOnly) {
        update();
        // Remembering the colour the bands were painted in makes a later colour change repaint the
        // whole widget.
        m_bandsBackColor = m_backColor;
    } else if (shiftedLeft != 0 && !m_pictureChanged && qAbs(shiftedLeft) < row.width()) {
        // The scrolling line repeats itself every cycle, so the moved pixels are exactly what a
        // full paint would draw: only the uncovered strip is painted.
        if (!m_serverFrameTried)
            startServerFrame();
        // Without a server frame, QWidget::scroll moves the row's pixels and repaints the
        // uncovered strip.
        if (m_serverFrame)
            scrollOnServer(row, -shiftedLeft);
        else
            scroll(-shiftedLeft, 0, row);
    } else {
        // Also reached when the picture changed, or when the step is as wide as the row, where no
        // old pixels can be reused.
        update(row);
    }
    m_pictureChanged = false;
}

void MsgScroller::tmrScroll_Timer()
{
    // Grows only by the speed each tick; the next layout wraps it back into the cycle.
    m_offset = int(qint64(m_offset) + m_scrollSpeed);
    DrawMessages(m_scrollSpeed);
}

void MsgScroller::startTimerUnlessRunning()
{
    if (!m_timerEnabled)
        setTimerRunning(true);
}

void MsgScroller::stopTimer()
{
    setTimerRunning(false);
}

void MsgScroller::setTimerRunning(bool run)
{
    // m_timerEnabled records the wish to run even when no tick exists because the interval is 0.
    m_timerEnabled = run;
    const int interval = qMax<int>(0, m_scrollInterval);
    const bool ticks = run && interval > 0;
    // The tick is left when it should stop, when its interval differs, or when it belongs to a
    // window other than the control's.
    if (m_tick && (!ticks || m_tick->interval() != interval || m_tick->parent() != window())) {
        m_tick->leave(this);
        m_tick = nullptr;
    }
    // Joining a running tick does not restart it, as starting a running timer did not.
    if (ticks && !m_tick)
        m_tick = ScrollTick::join(this, interval);
}

void MsgScroller::followWindow()
{
    // After a reparent, the tick is rejoined if the control now sits in another window.
    setTimerRunning(m_timerEnabled);
}

void MsgScroller::paintEvent(QPaintEvent* event)
{
    // On screen the server keeps the picture; a grab or render() paints it here.
    if (m_serverFrame && !sharedPainter() && !redirected(nullptr)) {
        // If the frame cannot be readied, nothing is drawn here. serverFrameReady has then stopped
        // the server frame and asked for an ordinary repaint.
        if (serverFrameReady()) {
            m_serverFrame->show(drawOnServer(event->rect()));
            ServerFrame::flush();
        }
        return;
    }
    QPainter painter(this);
    paintFrame(painter, event->rect());
}

void MsgScroller::paintFrame(QPainter& painter, const QRect& exposedArea)
{
    // A relayout is needed when a change left the frame stale, or when the client area resized
    // without a draw.
    if (m_frameStale || m_frame.size != clientSize())
        layoutFrame();
    const QRect client = contentsRect();
    // A tick exposes a strip inside the client area: no border and no clip to set up then.
    if (!client.contains(exposedArea)) {
        if (m_borderStyle == 1) {
            painter.setPen(WinColor::toQColor(WinColor::SystemBit | 6));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        painter.setClipRect(client);
    }
    painter.translate(client.topLeft());

    const QColor back = WinColor::toQColor(m_backColor);
    const QColor fore = WinColor::toQColor(m_foreColor);
    const MarqueeLayout::Frame& f = m_frame;
    const int width = f.size.width();
    const int height = f.size.height();
    if (f.clearAll) {
        painter.fillRect(QRect(0, 0, width, height), back);
        return;
    }
    if (f.bands) {
        painter.fillRect(QRect(0, 0, width, f.textTop), back);
        painter.fillRect(QRect(0, f.textTop + f.textHeight, width, height - f.textTop - f.textHeight), back);
    }
    // Setting the font resolves and copies it, even when it is the one already set.
    if (painter.font() != font())
        painter.setFont(font());
    const QRect exposed = exposedArea.translated(-client.topLeft());
    for (const MarqueeLayout::Cell& cell : f.cells) {
        // Glyphs may reach a little past their cell; such neighbours are drawn too, clipped.
        if (cell.X > exposed.right() + f.textHeight || cell.X + cell.Width + f.textHeight <= exposed.left())
            continue;
        const QRect textRect(cell.X, f.textTop, cell.Width, f.textHeight);
        // With bands, a cell fills only the text row; without them, the whole height of its
        // column.
        painter.fillRect(f.bands ? textRect : QRect(cell.X, 0, cell.Width, height), back);
        const cMessageData* data = item(cell.Index);
        if (data) {
            // LineColour stands for the control's ForeColor.
            painter.setPen(penFor(data->Colour == cMessageData::LineColour ? fore : WinColor::toQColor(data->Colour)));
            // Cell indices are 1-based; the static texts are 0-based.
            painter.drawStaticText(cell.X, f.textTop, m_itemTexts[cell.Index - 1]);
        } else {
            painter.setPen(penFor(fore));
            painter.drawStaticText(cell.X, f.textTop, m_separatorStatic);
        }
    }
    // Set only for a still line: the area right of the last item is cleared.
    if (f.fillFrom >= 0 && f.fillFrom < width)
        painter.fillRect(QRect(f.fillFrom, 0, width - f.fillFrom, height), back);
}

void MsgScroller::startServerFrame()
{
    // Tried once only. A control that got no window keeps scrolling with QWidget::scroll.
    m_serverFrameTried = true;
    if (const WId window = ServerDrawing::takeWindow(this))
        attachServerFrame(window);
}

bool MsgScroller::attachServerFrame(WId window)
{
    m_serverFrame = ServerFrame::create(window);
    // A new frame holds no picture yet, so the next draw must cover the whole widget.
    m_serverFrameWhole = false;
    if (!m_serverFrame)
        stopServerFrame();
    return m_serverFrame != nullptr;
}

void MsgScroller::stopServerFrame()
{
    // Returns to ordinary Qt painting: the strip and its painter are released, paint-on-screen is
    // cleared, and a full repaint is scheduled.
    m_serverFrame.reset();
    if (m_stripPainter.isActive())
        m_stripPainter.end();
    m_serverStrip = QImage();
    setAttribute(Qt::WA_PaintOnScreen, false);
    update();
}

bool MsgScroller::serverFrameReady()
{
    // Qt makes a new window when the line moves to another parent.
    if (m_serverFrame->window() != internalWinId() && !attachServerFrame(internalWinId()))
        return false;
    if (m_serverFrame->size() != size()) {
        m_serverFrameWhole = false;
        if (!m_serverFrame->resize(size())) {
            stopServerFrame();
            return false;
        }
    }
    return true;
}

QRect MsgScroller::drawOnServer(QRect area)
{
    // Until the frame has been drawn whole, every draw draws it whole.
    if (!m_serverFrameWhole)
        area = rect();
    area &= rect();
    if (area.isEmpty())
        return area;
    // The strip image and its open painter are kept while the area size repeats, as a tick's strip
    // does, so scrolling does not reallocate.
    if (m_serverStrip.size() != area.size()) {
        if (m_stripPainter.isActive())
            m_stripPainter.end();
        m_serverStrip = QImage(area.size(), QImage::Format_RGB32);
        m_serverStrip.fill(WinColor::toQColor(m_backColor));
        m_stripPainter.begin(&m_serverStrip);
    }
    // Maps widget coordinates onto the strip, so the area's corner is drawn at the image origin.
    m_stripPainter.setTransform(QTransform::fromTranslate(-area.left(), -area.top()));
    paintFrame(m_stripPainter, area);
    // The clip paintFrame may set is dropped, so it does not carry over to the next strip.
    m_stripPainter.setClipping(false);
    m_serverFrame->draw(m_serverStrip, area.topLeft());
    m_serverFrameWhole = true;
    return area;
}

void MsgScroller::scrollOnServer(const QRect& row, int dx)
{
    // A line that is not shown is drawn whole when it shows again.
    if (!isVisible()) {
        m_serverFrameWhole = false;
        return;
    }
    if (!serverFrameReady())
        return;
    if (!m_serverFrameWhole) {
        m_serverFrame->show(drawOnServer(rect()));
        return;
    }
    m_serverFrame->move(row, dx);
    // A leftward move has a negative dx. With dx -3 on a row whose right edge is x 199, the row
    // moves and the strip from 197 to 199 is redrawn.
    drawOnServer(dx < 0 ? QRect(row.right() + 1 + dx, row.top(), -dx, row.height())
                        : QRect(row.left(), row.top(), dx, row.height()));
    m_serverFrame->show(row);
}

QPaintEngine* MsgScroller::paintEngine() const
{
    // While a server frame draws the widget, no paint engine is offered; paintEvent only paints
    // through a painter when redirected or shared.
    return m_serverFrame ? nullptr : QWidget::paintEngine();
}

void MsgScroller::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new client width can switch AutoScroll scrolling on or off and needs a new layout.
    UpdateScrolling();
}

void MsgScroller::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        followWindow();
    if (event->type() == QEvent::FontChange) {
        markChanged(QStringLiteral("Font"));
        // A font set while properties are read is remeasured later, when MeasureChanged sees it
        // differ from the measured one.
        if (!m_readingProperties)
            UpdateScrolling();
    }
}

void MsgScroller::mousePressEvent(QMouseEvent* event)
{
    // Mouse positions are reported relative to the client area.
    const QPointF at = event->position() - contentsRect().topLeft();
    const short button = buttonCode(event->button());
    m_afterDoubleClick = false;
    // A left press on a scrolling line with Pan allowed starts a drag. The timer's state is saved,
    // then stopped, and the press offset is kept for the move.
    if (button == 1 && m_allowPan && m_scrolling) {
        m_panning = true;
        m_panStartX = float(at.x());
        m_timerWasEnabled = m_timerEnabled;
        stopTimer();
        m_panStartOffset = m_offset;
    }
    emit MouseDown(button, shiftCode(event->modifiers()), float(at.x()), float(at.y()));
}

void MsgScroller::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position() - contentsRect().topLeft();
    if (m_panning) {
        if (cursor().shape() != Qt::OpenHandCursor)
            setCursor(Qt::OpenHandCursor);
        // Dragging right lowers the offset: a start offset of 100 and a move of 30 pixels right
        // give 70, wrapped into the cycle of items plus one separator.
        const double offset = std::nearbyint(double(m_panStartOffset) - (double(float(at.x())) - double(m_panStartX)));
        m_offset = MarqueeLayout::wrapOffset(qint64(offset), m_totalWidth + m_separatorWidth);
        DrawMessages();
        // Server drawing is flushed at once, so the line follows the pointer without waiting for a
        // paint.
        ServerFrame::flush();
    } else if (m_hotItem == -1) {
        unsetCursor();
    } else {
        setCursor(Qt::PointingHandCursor);
    }
    m_hotItem = HitTest(int(std::floor(at.x())), int(std::floor(at.y())));
    emit HotSpotMove(m_hotItem);
    emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), float(at.x()), float(at.y()));
}

void MsgScroller::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position() - contentsRect().topLeft();
    if (m_panning) {
        m_panning = false;
        // The timer returns to the state it had before the press.
        setTimerRunning(m_timerWasEnabled);
        unsetCursor();
    }
    m_hotItem = HitTest(int(std::floor(at.x())), int(std::floor(at.y())));
    const short button = buttonCode(event->button());
    emit MouseUp(button, shiftCode(event->modifiers()), float(at.x()), float(at.y()));
    // The release that ends a double-click is no click of its own.
    if (button == 1 && !m_afterDoubleClick && rect().contains(event->position().toPoint()))
        emit Click();
    // Reset so the next press and release form an ordinary click.
    m_afterDoubleClick = false;
}

void MsgScroller::mouseDoubleClickEvent(QMouseEvent*)
{
    // Not passed on: the base class would treat the second press as a new press and start a pan.
    m_afterDoubleClick = true;
    if (m_hotItem >= 0)
        emit HotSpotClick(m_hotItem);
    emit DblClick();
}
