/*
 * Builds the controls of a skinned window from the object list of one entry of gModules.
 * BuildModuleObjects walks that list in order and keeps only objects under the requested parent.
 * It hands a copy of each to buildObject, which chooses a case by component code and writes back
 * any control-array index that was assigned. Marquee and label objects first parse their style
 * list with ParseStyleList, then apply it setting by setting through applyStyle and
 * ApplyFontSetting. Messages are pumped before every object and every style setting, so the form,
 * the control and the module list can all change mid-build. Every step is checked again after each
 * pump.
 */
#include "WindowBuilder.h"

#include "BrowserControl.h"
#include "Conversions.h"
#include "FlashPlaceholder.h"
#include "LineFormat.h"
#include "MsgScroller.h"
#include "Pictures.h"
#include "Pump.h"
#include "Settings.h"
#include "Skin.h"
#include "SkinnedForm.h"
#include "mMain.h"
#include "ucFormattedLabel.h"

#include <QPointer>
#include <QTextDocument>

namespace {

// The dynamic property that ControlTag and SetControlTag share; both must use this same name or
// tags written by one are not seen by the other.
constexpr char kTagProperty[] = "Tag";

// A display switch; a value that is no truth value keeps the default, on.
bool settingOn(const char* key)
{
    // ReadSetting falls back to 1 when the key is absent; a value that truthValue cannot read
    // yields no value, and value_or turns that into on.
    return Conversions::truthValue(ReadSetting(QStringLiteral("General"), QString::fromLatin1(key), 1)).value_or(true);
}

// Before each setting, messages are pumped and the guarded pointer is checked, so a control
// destroyed meanwhile ends the loop. Callers must check their own QPointer afterwards. Colour
// kinds go to setBackColor or setForeColor; every other kind goes through ApplyFontSetting, so
// FontSize=12 sets the point size to 12.
template <class Control>
void applyStyle(QPointer<Control> control, const QList<StyleSetting>& style)
{
    for (const StyleSetting& setting : style) {
        Pump::pumpMessages();
        if (!control) {
            return;
        }
        switch (setting.kind) {
        case StyleSetting::BackColor:
            control->setBackColor(setting.color);
            break;
        case StyleSetting::ForeColor:
            control->setForeColor(setting.color);
            break;
        default:
            control->setFont(ApplyFontSetting(control->font(), setting));
            break;
        }
    }
}

// Uses the object's X, Y, Width and Height as given, with no scaling.
void placeControl(QWidget* control, const ModuleObject& object)
{
    control->setGeometry(object.X, object.Y, object.Width, object.Height);
}

// Builds one object; false when it was skipped.
bool buildObject(SkinnedForm& form, ModuleObject& object, int index, int slot, int16_t parent)
{
    // Each case checks its inputs before creating a control; marquee and label can still return
    // false after creating one if it is destroyed while style settings are applied.
    switch (object.Component) {
    case HotSpotComponent: {
        // A missing hover picture leaves the click area working without it.
        const std::optional<QPixmap> picture = object.Image.isEmpty() ? std::nullopt : Pictures::load(object.Image);
        // Slot counts from 1, so slot 1 uses SavedPens[0] and SavedBrushes[0]; it must fit both
        // lists, and otherwise no hot spot is made.
        if (slot < 1 || slot > form.SavedPens.size() || slot > form.SavedBrushes.size()) {
            return false;
        }
        const auto row = CreateHotspotFromCoordinates(form.hDC, object.Coordenates, form.SavedPens[slot - 1],
                                                      form.SavedBrushes[slot - 1]);
        if (!row) {
            return false;
        }
        // The fields copied here let the hot-spot row find its way back to this object (1-based
        // index, module, parent) and to the window.
        HotSpot& spot = *HotSpotRow(*row);
        spot.Action = object.Action;
        spot.Parent = object.Parent;
        spot.ObjectIndex = index;
        spot.Module = object.Module;
        spot.Window = &form;
        spot.Tip = object.Tip;
        // Picture geometry is stored only together with a picture, narrowed to 16 bits.
        if (picture) {
            spot.Picture = picture;
            spot.X = static_cast<int16_t>(object.X);
            spot.Y = static_cast<int16_t>(object.Y);
            spot.Width = static_cast<int16_t>(object.Width);
            spot.Height = static_cast<int16_t>(object.Height);
        }
        return true;
    }
    case SkinComponent:
        // The third argument is true only when the object's Module is 100.
        if (!ApplySkin(form, object.Image, object.Module == 100)) {
            return false;
        }
        // On success the form's Tag records the parent being built, so Parent 3 gives "Parent=3".
        form.Tag = QStringLiteral("Parent=") + QString::number(parent);
        return true;
    case SoundButtonComponent: {
        ImageControl* button = form.picSound();
        // The raw setting string becomes the button's Tag, and its number picks one of four sound
        // pictures. A default of 1 means a missing setting shows image 1, and anything outside
        // 1..4 skips the button.
        const QString tag = ReadSetting(QStringLiteral("General"), QStringLiteral("Sound"), 1);
        const auto image = Conversions::settingNumber(tag);
        if (!button || !image || *image < 1 || *image > 4) {
            return false;
        }
        button->Tag = tag;
        button->setToolTip(PlainToolTip(object.Tip));
        button->setPicture(form.ilSound(*image));
        button->move(object.X, object.Y);
        button->setCursor(Pictures::handCursor());
        button->show();
        return true;
    }
    case FlashComponent: {
        ControlArray<FlashPlaceholder>* array = form.swfDesktop();
        if (!array) {
            return false;
        }
        // The placeholder is parented to the form and loaded into the form's array. The returned
        // index goes into the copy's ControlIndex, which BuildModuleObjects writes back.
        auto* movie = new FlashPlaceholder(&form);
        object.ControlIndex = array->Load(movie);
        movie->LoadMovie(0, object.URL);
        placeControl(movie, object);
        movie->show();
        // Raised so it sits above controls built earlier.
        movie->raise();
        return true;
    }
    case MarqueeComponent: {
        ControlArray<MsgScroller>* array = form.mqMarquee();
        // The style is parsed before any control exists, so a bad style list creates nothing.
        const auto style = ParseStyleList(object.Coordenates);
        if (!array || !style) {
            return false;
        }
        // Held through QPointer because applyStyle pumps messages and the control may be deleted.
        QPointer<MsgScroller> line = new MsgScroller(&form);
        // The base font is set before the style list so that FontFace, FontSize and FontBold
        // settings override it.
        line->setFont(QFont(QStringLiteral("Courier New")));
        object.ControlIndex = array->Load(line);
        line->setToolTip(PlainToolTip(object.Tip));
        applyStyle(line, *style);
        if (!line) {
            return false;
        }
        placeControl(line, object);
        // The tag carries the object's 1-based position in the module list, so the object at i = 2
        // gets "Reference=3".
        SetControlTag(line, QStringLiteral("Reference=") + QString::number(index));
        line->setScrollInterval(75);
        line->setScrollSpeed(3);
        line->show();
        line->raise();
        return true;
    }
    case LabelComponent: {
        ControlArray<ucFormattedLabel>* array = form.txt();
        const auto style = ParseStyleList(object.Coordenates);
        if (!array || !style) {
            return false;
        }
        // A missing picture leaves the label working without it.
        const std::optional<QPixmap> picture =
            !object.Image.isEmpty() && settingOn("DisplayLogo") ? Pictures::load(object.Image) : std::nullopt;
        QPointer<ucFormattedLabel> label = new ucFormattedLabel(&form);
        label->setFont(QFont(QStringLiteral("Lucida Console")));
        object.ControlIndex = array->Load(label);
        label->setToolTip(PlainToolTip(object.Tip));
        applyStyle(label, *style);
        if (!label) {
            return false;
        }
        if (picture) {
            label->setPicture(*picture);
        }
        placeControl(label, object);
        SetControlTag(label, QStringLiteral("Reference=") + QString::number(index));
        label->show();
        // Only Action 206 gets a hand pointer: the custom icon from hand.ico when it loads,
        // otherwise Qt's pointing hand.
        if (object.Action == 206) {
            if (const auto hand = Pictures::load(QStringLiteral("hand.ico"))) {
                label->setMouseIcon(*hand);
                label->setMousePointer(ucFormattedLabel::CustomPointer);
            } else {
                label->setCursor(Qt::PointingHandCursor);
            }
        }
        return true;
    }
    case BrowserComponent: {
        // The form's single browser is only moved and sized, not loaded into an array, so
        // ControlIndex stays unchanged.
        BrowserControl* browser = form.wbBrowser();
        if (!browser) {
            return false;
        }
        placeControl(browser->widget(), object);
        // Only Action 209 navigates, and placeholders in the URL are replaced first.
        if (object.Action == 209) {
            browser->Navigate(ReplacePlaceholders(object.URL));
        }
        return true;
    }
    case LogoComponent: {
        // With the DisplayOddmark switch off, no logo is built at all.
        if (!settingOn("DisplayOddmark")) {
            return false;
        }
        ControlArray<ImageControl>* array = form.picImage();
        const auto picture = Pictures::load(object.Image);
        if (!array || !picture) {
            return false;
        }
        auto* logo = new ImageControl(&form);
        object.ControlIndex = array->Load(logo);
        logo->setPicture(*picture);
        // Only the position is applied; the object's Width and Height are not used for logos.
        logo->move(object.X, object.Y);
        logo->show();
        logo->raise();
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// An index outside gModules builds nothing and reports nothing.
void BuildModuleObjects(SkinnedForm* Form, qsizetype ModuleIndex, int Slot, int16_t Parent)
{
    if (ModuleIndex < 0 || ModuleIndex >= gModules.size()) {
        return;
    }
    // Guarded so a form closed during message pumping is noticed before it is used.
    QPointer<SkinnedForm> form = Form;
    // The count is taken once; the list is re-checked on every pass, so a shrunk list ends the
    // loop and objects added later are not visited.
    const qsizetype n = gModules[ModuleIndex].Objects.size();
    for (qsizetype i = 0; i < n; ++i) {
        Pump::pumpMessages();
        // The window may close and the list may be replaced while messages are pumped.
        if (!form || ModuleIndex >= gModules.size() || i >= gModules[ModuleIndex].Objects.size()) {
            return;
        }
        // A copy rather than a reference, since pumping may replace the list under it; buildObject
        // changes only this copy.
        ModuleObject object = gModules[ModuleIndex].Objects[i];
        // Codes 1..9 pass the filter; code 4 passes too but falls to buildObject's default and
        // builds nothing.
        if (object.Parent != Parent || object.Component < 1 || object.Component > 9) {
            continue;
        }
        const int32_t before = object.ControlIndex;
        buildObject(*form, object, static_cast<int>(i + 1), Slot, Parent);
        // Written back only when buildObject assigned a new index and the slot still exists after
        // any pumping inside the build.
        if (object.ControlIndex != before && ModuleIndex < gModules.size() &&
            i < gModules[ModuleIndex].Objects.size()) {
            gModules[ModuleIndex].Objects[i].ControlIndex = object.ControlIndex;
        }
    }
}

// Points are separated by ';' and each needs a ','. The y value stops at any further comma, so
// "10,20,30" gives (10,20). An empty string or a trailing ';' leaves a part with no comma and
// gives nothing.
std::optional<int16_t> CreateHotspotFromCoordinates(DeviceContext& hDC, const QString& Coordenates, SavedPen& Pen,
                                                    SavedBrush& Brush)
{
    QList<QPoint> points;
    for (const QString& point : Coordenates.split(u';')) {
        const qsizetype comma = point.indexOf(u',');
        if (comma < 0) {
            return std::nullopt;
        }
        const auto x = Conversions::toSmallWholeNumber(QStringView(point).left(comma));
        const auto y = Conversions::toSmallWholeNumber(QStringView(point).mid(comma + 1).split(u',').first());
        if (!x || !y) {
            return std::nullopt;
        }
        points.append(QPoint(*x, *y));
    }
    // Pen style none, brush hollow, hatch 8, black: the hot spot is never seen.
    return AddHotspotRegion(hDC, points, Pen, Brush, 5, 1, 8, 0);
}

// An empty string gives an empty list rather than nothing. Unknown keys are skipped even without
// "=", so "Foo;ForeColor=255" gives a single ForeColor setting of 255.
std::optional<QList<StyleSetting>> ParseStyleList(const QString& Coordenates)
{
    QList<StyleSetting> settings;
    if (Coordenates.isEmpty()) {
        return settings;
    }
    static const std::pair<const char*, StyleSetting::Kind> keys[] = {
        {"BackColor", StyleSetting::BackColor}, {"ForeColor", StyleSetting::ForeColor},
        {"FontFace", StyleSetting::FontFace},   {"FontSize", StyleSetting::FontSize},
        {"FontBold", StyleSetting::FontBold},
    };
    for (const QString& pair : Coordenates.split(u';')) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = eq < 0 ? pair : pair.left(eq);
        const auto known = std::find_if(std::begin(keys), std::end(keys), [&](const auto& entry) {
            // Keys match regardless of case, so "fontsize" and "FONTSIZE" both select FontSize.
            return key.compare(QLatin1String(entry.first), Qt::CaseInsensitive) == 0;
        });
        if (known == std::end(keys)) {
            continue;
        }
        if (eq < 0) {
            return std::nullopt;
        }
        // The value ends at any further "=", so "FontFace=Arial=x" gives the face "Arial".
        const QString value = pair.mid(eq + 1).section(u'=', 0, 0);
        StyleSetting setting;
        setting.kind = known->second;
        switch (setting.kind) {
        case StyleSetting::BackColor:
        case StyleSetting::ForeColor: {
            const auto color = Conversions::toWholeNumber(value);
            if (!color) {
                return std::nullopt;
            }
            setting.color = static_cast<quint32>(*color);
            break;
        }
        case StyleSetting::FontFace:
            setting.face = value;
            break;
        case StyleSetting::FontSize: {
            const auto size = Conversions::toSmallWholeNumber(value);
            // A size of zero or below makes the whole list fail, not just this setting.
            if (!size || *size < 1) {
                return std::nullopt;
            }
            setting.size = *size;
            break;
        }
        case StyleSetting::FontBold: {
            const auto bold = Conversions::truthValue(value);
            if (!bold) {
                return std::nullopt;
            }
            setting.bold = *bold;
            break;
        }
        }
        settings.append(setting);
    }
    return settings;
}

// Works on its own copy of the font and returns it; the caller assigns the result back to the
// control.
QFont ApplyFontSetting(QFont font, const StyleSetting& setting)
{
    switch (setting.kind) {
    case StyleSetting::FontFace:
        font.setFamily(setting.face);
        break;
    case StyleSetting::FontSize:
        font.setPointSize(setting.size);
        break;
    case StyleSetting::FontBold:
        font.setBold(setting.bold);
        break;
    default:
        break;
    }
    return font;
}

// Qt's mightBeRichText guess decides. Text that might be mark-up is HTML-escaped and wrapped in a
// paragraph with white-space:pre, so tags show literally and spacing and line breaks stay. Any
// other text is returned unchanged.
QString PlainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// A null control or one without the property gives an empty string.
QString ControlTag(const QObject* control)
{
    return control ? control->property(kTagProperty).toString() : QString();
}

// A null control is ignored.
void SetControlTag(QObject* control, const QString& tag)
{
    if (control) {
        control->setProperty(kTagProperty, tag);
    }
}
