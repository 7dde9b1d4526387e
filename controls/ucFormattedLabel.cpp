/*
 * Shows a caption with inline formatting as one kept drawing and reports the label's mouse events
 * in twips. Render parses the caption into segments, wraps them when WordWrap is on, and draws two
 * layers: a fixed image (back colour, Picture and text with colours of its own) and a coverage
 * image of the text in the label's ForeColor. Both steps are cached, the parse by caption, font,
 * wrap and width, the layers by parse generation, size, back colour and picture. A change of
 * ForeColor alone only retints the coverage layer, either when renderedPicture composes it or,
 * after the first such change, through a server-side tint when one can be set up. Setters record
 * the change through markChanged, which stays silent while properties are being read, and then
 * render.
 */
#include "ucFormattedLabel.h"

#include "LabelMeasurer.h"

#include "MouseCodes.h"
#include "PropertyBag.h"
#include "ServerDrawing.h"
#include "ServerTint.h"
#include "Twips.h"
#include "WinColor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Stands for the label's ForeColor in parsed segments; never a colour a tag can give (neither RGB
// nor a system colour).
constexpr quint32 TextColourPlaceholder = 0x7F000000;

// Strips only U+0020 spaces, not tabs or line breaks: "  a b  " gives "a b", and all spaces give
// an empty text.
QString trimSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first] == u' ')
        ++first;
    while (end > first && text[end - 1] == u' ')
        --end;
    return text.mid(first, end - first);
}

// The usual pointer numbers of the host; unknown ones show the default pointer.
std::optional<Qt::CursorShape> pointerShape(short pointer)
{
    // 5 and 15 give the same shape; numbers not listed, 0 among them, return nullopt.
    switch (pointer) {
    case 1:
        return Qt::ArrowCursor;
    case 2:
        return Qt::CrossCursor;
    case 3:
        return Qt::IBeamCursor;
    case 5:
    case 15:
        return Qt::SizeAllCursor;
    case 6:
        return Qt::SizeBDiagCursor;
    case 7:
        return Qt::SizeVerCursor;
    case 8:
        return Qt::SizeFDiagCursor;
    case 9:
        return Qt::SizeHorCursor;
    case 10:
        return Qt::UpArrowCursor;
    case 11:
        return Qt::WaitCursor;
    case 12:
        return Qt::ForbiddenCursor;
    case 13:
        return Qt::BusyCursor;
    case 14:
        return Qt::WhatsThisCursor;
    default:
        return std::nullopt;
    }
}

// The font comes in by value, so family and size stay those of the base, and only the four style
// flags are set from the segment, which can also clear a flag the base font has.
QFont switchedFont(QFont font, const FormattedText::TextSegment& segment)
{
    font.setBold(segment.Bold);
    font.setItalic(segment.Italic);
    font.setUnderline(segment.Underline);
    font.setStrikeOut(segment.Strikethru);
    return font;
}

} // namespace

using MouseCodes::buttonCode;
using MouseCodes::shiftCode;

// The paint fills the whole rectangle, hence the opaque attribute; tracking makes MouseMove fire
// with no button held.
ucFormattedLabel::ucFormattedLabel(QWidget* parent)
    : QWidget(parent), m_backColor(WinColor::ButtonFace), m_foreColor(WinColor::WindowText)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(Twips::toPixelsX(MinimumTwips), Twips::toPixelsY(MinimumTwips));
}

ucFormattedLabel::~ucFormattedLabel() = default;

// Every setter and the font change route through here, so nothing is emitted during InitProperties
// or ReadProperties.
void ucFormattedLabel::markChanged(const QString& key)
{
    if (!m_readingProperties)
        emit PropertyChanged(key);
}

void ucFormattedLabel::setBackColor(quint32 value)
{
    m_backColor = value;
    markChanged(QStringLiteral("BackColor"));
    Render();
}

void ucFormattedLabel::setForeColor(quint32 value)
{
    m_foreColor = value;
    markChanged(QStringLiteral("ForeColor"));
    Render();
}

void ucFormattedLabel::setCaption(const QString& value)
{
    // Setting trims spaces, while ReadProperties keeps the stored caption as it is.
    m_caption = trimSpaces(value);
    markChanged(QStringLiteral("Caption"));
    Render();
}

void ucFormattedLabel::setAutosize(bool value)
{
    m_autosize = value;
    markChanged(QStringLiteral("Autosize"));
    Render();
}

void ucFormattedLabel::setWordWrap(bool value)
{
    m_wordWrap = value;
    markChanged(QStringLiteral("WordWrap"));
    Render();
}

void ucFormattedLabel::setMousePointer(short value)
{
    // Only the cursor depends on the pointer, so no render follows.
    m_mousePointer = value;
    markChanged(QStringLiteral("MousePointer"));
    applyPointer();
}

void ucFormattedLabel::setMouseIcon(const QPixmap& value)
{
    m_mouseIcon = value;
    markChanged(QStringLiteral("MouseIcon"));
    applyPointer();
}

void ucFormattedLabel::setPicture(const QPixmap& value)
{
    // A new pixmap has a new cache key, which fails the layer check in the next Render and redraws
    // the layers.
    m_background = value;
    markChanged(QStringLiteral("Picture"));
    // The picture is the background of the kept drawing; it shows at the next render.
}

void ucFormattedLabel::applyPointer()
{
    // A custom pointer without an icon falls through to the numbered shapes.
    if (m_mousePointer == CustomPointer && !m_mouseIcon.isNull())
        setCursor(QCursor(m_mouseIcon));
    else if (const std::optional<Qt::CursorShape> shape = pointerShape(m_mousePointer))
        setCursor(*shape);
    else
        unsetCursor();
}

int ucFormattedLabel::Width() const
{
    // Pixel size converted to twips, the unit the mouse events also report in.
    return Twips::fromPixelsX(width());
}

int ucFormattedLabel::Height() const
{
    return Twips::fromPixelsY(height());
}

QFont ucFormattedLabel::ambientFont() const
{
    // Also the default WriteProperties compares Font against.
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void ucFormattedLabel::InitProperties()
{
    // Defaults, not changes: nothing is marked or drawn before the first resize.
    m_readingProperties = true;
    setFont(ambientFont());
    // Not trimmed, unlike setCaption.
    m_caption = objectName();
    m_readingProperties = false;
}

void ucFormattedLabel::ReadProperties(const PropertyBag& bag)
{
    m_readingProperties = true;
    // Read as a 64-bit number, then cut to 32 bits.
    m_foreColor = quint32(bag.ReadProperty(QStringLiteral("ForeColor"), WinColor::WindowText).toLongLong());
    m_backColor = quint32(bag.ReadProperty(QStringLiteral("BackColor"), WinColor::ButtonFace).toLongLong());
    m_mousePointer = short(bag.ReadProperty(QStringLiteral("MousePointer"), 0).toInt());
    const QVariant storedFont = bag.ReadProperty(QStringLiteral("Font"));
    // A stored value that is no font leaves the current font; the FontChange this raises neither
    // marks nor renders while reading.
    if (storedFont.canConvert<QFont>())
        setFont(storedFont.value<QFont>());
    m_mouseIcon = bag.ReadProperty(QStringLiteral("MouseIcon")).value<QPixmap>();
    m_background = bag.ReadProperty(QStringLiteral("Picture")).value<QPixmap>();
    // Taken as stored, spaces and all.
    m_caption = bag.ReadProperty(QStringLiteral("Caption"), objectName()).toString();
    m_autosize = bag.ReadProperty(QStringLiteral("Autosize"), false).toBool();
    m_wordWrap = bag.ReadProperty(QStringLiteral("WordWrap"), false).toBool();
    // No Render here: the read values are drawn at the next resize or setter.
    applyPointer();
    m_readingProperties = false;
}

void ucFormattedLabel::WriteProperties(PropertyBag& bag) const
{
    // Each third argument is the same default ReadProperties falls back to for that key.
    bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, WinColor::WindowText);
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, WinColor::ButtonFace);
    bag.WriteProperty(QStringLiteral("MousePointer"), int(m_mousePointer), 0);
    bag.WriteProperty(QStringLiteral("Font"), font(), ambientFont());
    // Pictures are written only when set, and read back as null pixmaps when absent.
    if (!m_mouseIcon.isNull())
        bag.WriteProperty(QStringLiteral("MouseIcon"), m_mouseIcon);
    if (!m_background.isNull())
        bag.WriteProperty(QStringLiteral("Picture"), m_background);
    bag.WriteProperty(QStringLiteral("Caption"), m_caption, objectName());
    bag.WriteProperty(QStringLiteral("Autosize"), m_autosize, false);
    bag.WriteProperty(QStringLiteral("WordWrap"), m_wordWrap, false);
}

void ucFormattedLabel::Render()
{
    // An Autosize resize inside a render must not start another one.
    if (m_rendering)
        return;
    m_rendering = true;

    const QFont base = font();
    const quint32 defaultColour = WinColor::resolve(m_foreColor);
    // Zero when not wrapping, so a width change then keeps the cached parse.
    const int wrapWidth = m_wordWrap ? width() : 0;
    if (!m_parsed || m_parsed->caption != m_caption || m_parsed->font != base || m_parsed->wordWrap != m_wordWrap ||
        m_parsed->width != wrapWidth) {
        // Each new parse gets a new generation, which invalidates the segment copy and the layers.
        Parsed parsed{m_caption, base, m_wordWrap, wrapWidth, {}, ++m_parses};
        // Untagged text takes the base font's style flags and the placeholder colour.
        parsed.segments = FormattedText::ParseCaption(
            m_caption, {base.bold(), base.italic(), base.underline(), base.strikeOut()}, TextColourPlaceholder);
        if (m_wordWrap) {
            // Wrapping measures in twips, so the pixel width is converted.
            FormattedText::WrapSegments(parsed.segments, Twips::fromPixelsX(width()),
                                        FormattedText::labelMeasurer(base));
        }
        m_parsed = std::move(parsed);
    }
    // Copied once a parse: a colour step then changes the copy in place and allocates nothing.
    const QList<FormattedText::TextSegment>& parsedSegments = m_parsed->segments;
    if (m_segmentsGeneration != m_parsed->generation) {
        m_segments = parsedSegments;
        m_segmentsGeneration = m_parsed->generation;
    }
    // The parsed list, not the copy, tells which entries stand for ForeColor, because the copy's
    // entries already hold a resolved colour.
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (parsedSegments.at(i).Color == TextColourPlaceholder && m_segments.at(i).Color != defaultColour)
            m_segments[i].Color = defaultColour;
    }

    // One line height, from the base font, serves every line.
    const int lineHeight = QFontMetrics(base).height();
    if (m_autosize) {
        // The minimum size holds over Autosize: the larger of the two wins.
        const int wanted = qMax(FormattedText::lineCount(m_segments) * lineHeight, minimumHeight());
        if (wanted != height())
            resize(width(), wanted);
    }

    // The text in the label's own colour is drawn once, as coverage only, and tinted at every
    // colour change; the background and text in colours of its own are kept as they were drawn.
    const bool layersValid = m_layers && m_layers->generation == m_parsed->generation && m_layers->size == size() &&
                             m_layers->backColor == m_backColor && m_layers->backgroundKey == m_background.cacheKey();
    if (!layersValid)
        drawLayers(base, lineHeight);
    // Composed when asked for: on the X server the server composes it (see startServerTint).
    m_picture = QImage();
    m_rendering = false;
    // A colour step needs reused layers; a render that redraws them is not one.
    const bool colourStep = layersValid && defaultColour != m_textColour;
    m_textColour = defaultColour;
    // Tried once per label; a failure leaves painting to Qt.
    if (colourStep && !m_serverTintTried)
        startServerTint();
    // Without a server tint a normal paint is scheduled; with one, a visible label is shown at
    // once.
    if (!m_serverTint)
        update();
    else if (isVisible())
        showOnServer();
}

const QImage& ucFormattedLabel::renderedPicture() const
{
    // Composes lazily and keeps the result in m_picture until the next Render clears it.
    if (m_picture.isNull() && m_layers) {
        QImage picture = m_layers->fixed;
        QImage text = m_layers->text;
        {
            QPainter tint(&text);
            // SourceIn keeps each pixel's alpha and replaces its colour, so an edge pixel at half
            // coverage becomes the text colour at half coverage.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(text.rect(), WinColor::toQColor(m_textColour));
        }
        QPainter painter(&picture);
        painter.drawImage(0, 0, text);
        painter.end();
        m_picture = picture;
    }
    return m_picture;
}

void ucFormattedLabel::startServerTint()
{
    // Set first, so a window that cannot be taken is not asked for again.
    m_serverTintTried = true;
    if (const WId window = ServerDrawing::takeWindow(this))
        attachServerTint(window);
}

bool ucFormattedLabel::attachServerTint(WId window)
{
    m_serverTint = ServerTint::create(window);
    // Reset so the next showOnServer finds the layer serial different and uploads the layers.
    m_layersOnServer = 0;
    if (!m_serverTint)
        stopServerTint();
    return m_serverTint != nullptr;
}

void ucFormattedLabel::stopServerTint()
{
    m_serverTint.reset();
    // Painting returns to Qt, and update draws the picture the normal way.
    setAttribute(Qt::WA_PaintOnScreen, false);
    update();
}

void ucFormattedLabel::showOnServer()
{
    if (!m_layers)
        return;
    // Qt makes a new window when the label moves to another parent.
    if (m_serverTint->window() != internalWinId() && !attachServerTint(internalWinId()))
        return;
    // Layers are uploaded only when redrawn; a colour step only sends the new colour.
    if (m_layersOnServer != m_layers->serial) {
        if (!m_serverTint->setLayers(m_layers->fixed, m_layers->text)) {
            stopServerTint();
            return;
        }
        m_layersOnServer = m_layers->serial;
    }
    m_serverTint->show(QRgb(WinColor::toQColor(m_textColour).rgb()));
}

QPaintEngine* ucFormattedLabel::paintEngine() const
{
    // While the server tint is active the widget has no paint engine of its own.
    return m_serverTint ? nullptr : QWidget::paintEngine();
}

void ucFormattedLabel::drawLayers(const QFont& base, int lineHeight)
{
    Layers layers;
    layers.generation = m_parsed->generation;
    layers.size = size();
    layers.backColor = m_backColor;
    layers.backgroundKey = m_background.cacheKey();
    // A new serial per drawing is what tells showOnServer to upload again.
    layers.serial = ++m_layerDraws;
    layers.fixed = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    layers.fixed.fill(WinColor::toQColor(m_backColor));
    layers.text = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so only drawn text carries coverage.
    layers.text.fill(Qt::transparent);
    QPainter fixed(&layers.fixed);
    if (!m_background.isNull())
        fixed.drawPixmap(0, 0, m_background);
    QPainter text(&layers.text);
    const QList<FormattedText::TextSegment>& segments = m_parsed->segments;
    int x = 0;
    int y = 0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const FormattedText::TextSegment& segment = segments[i];
        const bool ownColour = segment.Color != TextColourPlaceholder;
        QPainter& painter = ownColour ? fixed : text;
        const QFont f = switchedFont(base, segment);
        const QFontMetrics metrics(f);
        painter.setFont(f);
        // Only coverage matters in the text layer; the tint supplies its colour.
        painter.setPen(ownColour ? WinColor::toQColor(segment.Color) : QColor(Qt::black));
        // A CR LF inside the text starts a new line, as callers build multi-line captions.
        const QStringList lines = segment.Text.split(QStringLiteral("\r\n"));
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (k > 0) {
                x = 0;
                y += lineHeight;
            }
            // Text is placed on its baseline, and x advances by each piece's width in the
            // segment's own font.
            painter.drawText(x, y + metrics.ascent(), lines[k]);
            x += metrics.horizontalAdvance(lines[k]);
        }
        // A segment flagged NewLine starts at the left of the next line.
        if (i + 1 < segments.size() && segments[i + 1].NewLine) {
            x = 0;
            y += lineHeight;
        }
    }
    fixed.end();
    text.end();
    m_layers = std::move(layers);
}

void ucFormattedLabel::paintEvent(QPaintEvent*)
{
    // On screen the server draws the picture; a grab or render() paints it here.
    if (m_serverTint && !sharedPainter() && !redirected(nullptr)) {
        showOnServer();
        return;
    }
    QPainter painter(this);
    // Filled first, since there is no picture before the first render.
    painter.fillRect(rect(), WinColor::toQColor(m_backColor));
    if (const QImage& picture = renderedPicture(); !picture.isNull())
        painter.drawImage(0, 0, picture);
}

void ucFormattedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Wrap width and layer size follow the size; an Autosize resize is stopped by the rendering
    // guard.
    Render();
}

void ucFormattedLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // markChanged and the check below both skip this while properties are being read.
        markChanged(QStringLiteral("Font"));
        if (!m_readingProperties)
            Render();
    }
}

void ucFormattedLabel::mousePressEvent(QMouseEvent* event)
{
    // A new press ends the effect of an earlier double-click on Click.
    m_afterDoubleClick = false;
    // Pixels scale to twips: at 15 twips per pixel, x = 10 reports 150.
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()),
                   float(Twips::TwipsPerPixelX * event->position().x()),
                   float(Twips::TwipsPerPixelY * event->position().y()));
}

void ucFormattedLabel::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() gives all buttons held during the move, where press and release use the one button
    // that changed.
    emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()),
                   float(Twips::TwipsPerPixelX * event->position().x()),
                   float(Twips::TwipsPerPixelY * event->position().y()));
}

void ucFormattedLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const short button = buttonCode(event->button());
    emit MouseUp(button, shiftCode(event->modifiers()), float(Twips::TwipsPerPixelX * event->position().x()),
                 float(Twips::TwipsPerPixelY * event->position().y()));
    // Click needs the left button, released inside the label, and no double-click since the last
    // press.
    if (button == 1 && !m_afterDoubleClick && rect().contains(event->position().toPoint()))
        emit Click();
    m_afterDoubleClick = false;
}

void ucFormattedLabel::mouseDoubleClickEvent(QMouseEvent*)
{
    // The release that follows this double-click then raises no Click.
    m_afterDoubleClick = true;
    emit DoubleClick();
}
