/*
 * The preferences dialog. Five group-box pages sit at one place in twips beside a side bar; each
 * page loads its desktop.ini section when shown and writes it back with its Apply button. Loading
 * a page takes a snapshot of its values, and ConfirmPageChanges compares against it before the
 * page is left or the dialog closes, offering to apply. Service calls and the ticker update go
 * through runCall, which sets m_calling so clicks, page switches and closes wait until the call
 * returns. A close asked for meanwhile is carried out afterwards. unload closes once and gives the
 * focus back to the owner.
 */
#include "frmPreferences.h"

#include "CaptionDrag.h"
#include "Cini.h"
#include "Conversions.h"
#include "MsgBox.h"
#include "Pictures.h"
#include "PreferencesSeam.h"
#include "PreferencesTicker.h"
#include "Screen.h"
#include "StartupSettings.h"
#include "Twips.h"
#include "ValueCheckBox.h"
#include "WebService.h"
#include "WindowHints.h"
#include "clsBarItem.h"
#include "clsBarNode.h"
#include "frmDesktop.h"
#include "mMain.h"
#include "uSideBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Passed to the side bar as its back colour.
constexpr quint32 ButtonFace = 0x8000000F;
// Colour of the captions of required fields.
const QColor RequiredColor(192, 0, 0);

// Converts a rectangle in twips to pixels, position and size each on their own axis.
QRect twips(int left, int top, int width, int height)
{
    return {Twips::toPixelsX(left), Twips::toPixelsY(top), Twips::toPixelsX(width), Twips::toPixelsY(height)};
}

// All dialog text is 8.25 points, Arial unless another family is given.
QFont dialogFont(bool bold = false, const char* family = "Arial")
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

// Sets the dialog font and the geometry, and returns the same widget, so calls can be chained into
// fitted or assigned at once.
template <typename W>
W* place(W* widget, const QRect& geometry, bool bold = false)
{
    widget->setFont(dialogFont(bold));
    widget->setGeometry(geometry);
    return widget;
}

// Fonts and check marks here are a little wider than the layout was drawn with: a caption that
// would be cut grows to the right, inside its frame.
template <typename W>
W* fitted(W* widget, int right = 0)
{
    // Up to right, or else up to the frame's border.
    const int room = (right > 0 ? right : widget->parentWidget()->width() - 1) - widget->x();
    // wanted is the text plus, for a check box, its mark and gap (see drawnWidth).
    const int wanted = frmPreferences::drawnWidth(widget);
    if (wanted > widget->width()) {
        // Only grows, capped at room. Example: x 30, frame width 280 and right 0 give room 249, so
        // a text wanting 300 gets 249.
        widget->resize(std::min(wanted, room), widget->height());
    }
    return widget;
}

QLabel* heading(QWidget* frame, const QString& text, int top)
{
    // Headings are bold, with a fixed left of 210 twips and a width of 1815.
    return place(new QLabel(text, frame), twips(210, top, 1815, 195), true);
}

// A field caption, right-aligned against its box; a caption that would be cut grows to the left.
QLabel* caption(QWidget* frame, const QString& text, const QRect& geometry)
{
    auto* label = place(new QLabel(text, frame), geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Growth is capped at x − 4, so the label keeps 4 pixels from the frame's edge. Example: x 12,
    // width 75, text needing 90 gives grow = min(15, 8) = 8, so the label ends up at x 4 with
    // width 83.
    const int grow = std::min(frmPreferences::drawnWidth(label) - label->width(), label->x() - 4);
    if (grow > 0) {
        // Only the left edge moves; the right edge stays against the box.
        label->setGeometry(label->geometry().adjusted(-grow, 0, 0, 0));
    }
    return label;
}

ValueCheckBox* checkBox(QWidget* frame, const QString& text, const QRect& geometry, bool bold = false, int right = 0)
{
    auto* box = fitted(place(new ValueCheckBox(text, frame), geometry, bold), right);
    // Every box starts checked. The page loads set stored values, and Soccer and Other are set
    // back to 0 when built.
    box->setValue(1);
    return box;
}

QComboBox* dropDown(QWidget* frame, const QStringList& entries, const QRect& geometry)
{
    auto* list = place(new QComboBox(frame), geometry);
    list->addItems(entries);
    return list;
}

QPushButton* applyButton(QWidget* frame, const QString& text)
{
    return place(new QPushButton(text, frame), twips(2970, 5070, 1125, 345));
}

Cini settings(const char* section)
{
    // A new Cini on desktop.ini in gAppPath for each call; nothing is held between calls.
    Cini ini;
    ini.setFileName(gAppPath + QStringLiteral("/desktop.ini"));
    ini.setApplicationKey(QString::fromLatin1(section));
    return ini;
}

QString number(int value)
{
    return QString::number(value);
}

// A stored check-box value: 0, 1 or 2, else the default.
int checkValue(const Cini& ini, const char* key, const char* fallback)
{
    const QString defaultText = QString::fromLatin1(fallback);
    const std::optional<int32_t> value =
        Conversions::toWholeNumber(ini.GetValue(QString::fromLatin1(key), defaultText));
    // A stored "7" or "x" falls back to the default.
    if (value && *value >= 0 && *value <= 2) {
        return *value;
    }
    // Every caller passes "0" or "1" as the default, so this always has a number.
    return *Conversions::toWholeNumber(defaultText);
}

// A stored speed 1 to 5 as a list position (the number less one, rounded half to even); else Medium.
int speedPosition(const Cini& ini, const char* key)
{
    // A missing key reads as "3", which gives position 2.
    const std::optional<float> value = Conversions::toSingle(ini.GetValue(QString::fromLatin1(key), "3"));
    if (value) {
        // Example: 3.5 gives 2.5, rounded to 2; 4.5 gives 3.5, rounded to 4; 6 gives 5, outside
        // the list, so Medium.
        const double position = std::nearbyint(static_cast<double>(*value) - 1.0);
        if (position >= 0.0 && position <= 4.0) {
            return static_cast<int>(position);
        }
    }
    return 2;
}

bool sameText(const QString& edited, const QString& loaded)
{
    // Edits that differ only in surrounding spaces or letter case are not changes: " bob" equals
    // "Bob".
    return Conversions::trimSpaces(edited).compare(Conversions::trimSpaces(loaded), Qt::CaseInsensitive) == 0;
}

// desktop.ini holds the user's details from now on: readable by its owner only. Later rewrites
// replace the file with the same mode.
void restrictToOwner(const QString& path)
{
    QFile file(path);
    // A missing file is created empty, so its mode is set before the details are first written. If
    // it cannot be created, nothing changes.
    if (!file.exists() && !file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void inform(const QString& text, MsgBox::Icon icon = MsgBox::Icon::Information)
{
    // Every message of the dialog carries the same title.
    MsgBox::show(text, frmPreferences::messageTitle(), icon);
}

// Forwards to the global ticker window whenever one exists.
class DesktopFormTicker : public PreferencesTicker
{
public:
    void ShowHideLogo(const QString& Control, bool hide) override;
    void SetMarqueeSpeed(int speed, int Action) override;
};

} // namespace

frmPreferences::frmPreferences(Services services, QWidget* owner) : QDialog(owner), m_services(std::move(services))
{
    // Closing deletes the dialog, so the pointer showModeless returns is good only until the
    // dialog closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed dialog: a title and a close box, no minimise or maximise, no task-bar entry.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    WindowHints::fixedFrame(this);
    setFont(dialogFont());
    // A fixed size of 7215 × 5970 twips.
    setFixedSize(Twips::toPixelsX(7215), Twips::toPixelsY(5970));

    usbPref = new uSideBar(this);
    // The side bar starts 60 twips above the dialog's top.
    usbPref->setGeometry(twips(30, -60, 2955, 5505));
    usbPref->setBackColor(ButtonFace);
    const char* titles[] = {"Personal", "General", "Sports", "Alerts && Sounds", "Contact Us"};
    // All five frames share one rectangle; m_frames index i holds page i + 1, and only the current
    // one is shown.
    for (int i = 0; i < 5; ++i) {
        m_frames[i] = place(new QGroupBox(QString::fromLatin1(titles[i]), this), twips(3030, 30, 4185, 5505), true);
    }
    fPersonal = m_frames[0];
    fGeneral = m_frames[1];
    fSports = m_frames[2];
    fAlertsAndSounds = m_frames[3];
    fContactUs = m_frames[4];
    // Close sits outside the frames, so it is there on every page.
    cmdClose = place(new QPushButton(QStringLiteral("&Close"), this), twips(6090, 5580, 1125, 375));
    cmdClose->setFont(dialogFont(false, "Verdana"));

    // The builders create the buttons the connects below use, so they must run first.
    buildPersonal();
    buildGeneral();
    buildSports();
    buildAlertsAndSounds();
    buildContactUs();

    // No default button: Enter in a box applies nothing. A dialog would otherwise make each
    // auto-default button the default while it has the focus.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    // A click on the side bar switches pages through usbPref_Click.
    connect(usbPref, &uSideBar::Click, this, &frmPreferences::usbPref_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmPreferences::cmdClose_Click);
    connect(cmdPersonal, &QPushButton::clicked, this, &frmPreferences::cmdPersonal_Click);
    connect(cmdGeneral, &QPushButton::clicked, this, &frmPreferences::cmdGeneral_Click);
    connect(cmdSports, &QPushButton::clicked, this, &frmPreferences::cmdSports_Click);
    connect(cmdAlertsAndSounds, &QPushButton::clicked, this, &frmPreferences::cmdAlertsAndSounds_Click);
    connect(cmdContactUs, &QPushButton::clicked, this, &frmPreferences::cmdContactUs_Click);
    // The window moves with a press on its body, the side bar and the frames but the contact frame.
    for (QObject* o :
         {static_cast<QObject*>(this), static_cast<QObject*>(usbPref), static_cast<QObject*>(fPersonal),
          static_cast<QObject*>(fGeneral), static_cast<QObject*>(fSports), static_cast<QObject*>(fAlertsAndSounds)}) {
        // The personal text boxes get this filter in buildPersonal; eventFilter tells them apart
        // by type.
        o->installEventFilter(this);
    }
    // Runs last, because it sets values on controls built above.
    Form_Load();
}

frmPreferences::~frmPreferences() = default;

int frmPreferences::drawnWidth(const QWidget* control)
{
    QString text = control->property("text").toString();
    const bool checkBox = qobject_cast<const QCheckBox*>(control) != nullptr;
    if (checkBox) {
        // A check box shows "&&" as one "&", so measuring the raw text would overstate it; labels
        // are left as they are.
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    }
    // The 2 pixels are a margin over the text's advance.
    int width = QFontMetrics(control->font()).horizontalAdvance(text) + 2;
    if (checkBox) {
        const QStyle* style = control->style();
        // Adds the style's check mark width and the gap before the text.
        width += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control) +
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
    }
    return width;
}

QString frmPreferences::messageTitle()
{
    return QStringLiteral("Stakeholm's Oddmark Desktop");
}

frmPreferences* frmPreferences::showModeless(QWidget* owner, Services services)
{
    // Modeless: returns at once, and the dialog deletes itself when closed.
    auto* dialog = new frmPreferences(std::move(services), owner);
    dialog->setModal(false);
    dialog->show();
    return dialog;
}

void frmPreferences::installOpener()
{
    // Registers one opener that picks modal or modeless, both with default Services.
    PreferencesSeam::setOpener([](QWidget* owner, bool modal) {
        if (modal) {
            showModal(owner);
        } else {
            showModeless(owner);
        }
    });
}

void frmPreferences::showModal(QWidget* owner, Services services)
{
    auto* dialog = new frmPreferences(std::move(services), owner);
    // exec() runs a local event loop until the dialog closes.
    dialog->exec();
}

void frmPreferences::buildPersonal()
{
    QWidget* f = fPersonal;
    heading(f, QStringLiteral("Contact Information"), 330);
    // Each row gives its caption, its top in twips, whether the caption is red, and where the new
    // box's pointer is stored.
    const struct
    {
        const char* text;
        int top;
        bool required;
        QLineEdit** box;
    } rows[] = {
        {"First Name:", 720, true, &txtFirstName},
        {"Last Name:", 1080, true, &txtLastName},
        {"E-Mail address:", 1440, true, &txtEMail},
        {"Promo ID:", 2490, false, &txtCD},
    };
    for (const auto& row : rows) {
        // The caption sits 30 twips below its box's top, so the two texts line up.
        QLabel* label = caption(f, QString::fromLatin1(row.text), twips(180, row.top + 30, 1125, 195));
        if (row.required) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, RequiredColor);
            label->setPalette(palette);
        }
        QLineEdit* box = place(new QLineEdit(f), twips(1410, row.top, 2535, 315));
        *row.box = box;
        // Entering a box selects its whole text, once the focus change is done.
        box->installEventFilter(this);
    }
    // Only the Promo ID row (top 2490) lies under this heading.
    heading(f, QStringLiteral("Other Information"), 2100);
    cmdPersonal = applyButton(f, QStringLiteral("Apply"));
}

void frmPreferences::buildGeneral()
{
    QWidget* f = fGeneral;
    const QStringList speeds = {QStringLiteral("Very Slow"), QStringLiteral("Slow"), QStringLiteral("Medium"),
                                QStringLiteral("Fast"), QStringLiteral("Very Fast")};
    heading(f, QStringLiteral("Marquess"), 330);
    // The caption may grow to x 136 at most, which keeps it off the speed list.
    fitted(place(new QLabel(QStringLiteral("Line Moves Speed:"), f), twips(180, 750, 1755, 195)), 136);
    cboSpeedLine = dropDown(f, speeds, twips(2040, 690, 2025, 330));
    // A label shows "&" as it is.
    fitted(place(new QLabel(QStringLiteral("News & Promos Speed:"), f), twips(180, 1110, 1755, 195)), 136);
    // Both speed lists hold the same five entries; position + 1 is the stored speed.
    cboSpeedNews = dropDown(f, speeds, twips(2040, 1050, 2025, 330));
    heading(f, QStringLiteral("Balloons"), 1830);
    chkBalloonMessage =
        checkBox(f, QStringLiteral("Display Balloons when a Message is received"), twips(450, 2160, 3645, 210));
    chkBalloonPromotion =
        checkBox(f, QStringLiteral("Display Ballons when a Promotion is received"), twips(450, 2460, 3585, 210));
    heading(f, QStringLiteral("General"), 3240);
    chkLogo = checkBox(f, QStringLiteral("Display Stakeholm's Logo"), twips(450, 3570, 3645, 210));
    chkOddmark = checkBox(f, QStringLiteral("Display Oddmark's Logo"), twips(450, 3840, 3645, 210));
    cmdGeneral = applyButton(f, QStringLiteral("Apply"));
}

void frmPreferences::buildSports()
{
    QWidget* f = fSports;
    heading(f, QStringLiteral("Interest"), 330);
    // Sport boxes are bold and have a given width.
    const auto sport = [&](const char* text, int left, int top, int width) {
        return checkBox(f, QString::fromLatin1(text), twips(left, top, width, 210), true);
    };
    // League boxes have a left edge only; each may reach to the next one on its row.
    const auto league = [&](const char* text, int left, int top, int nextLeft) {
        // The next box's left edge becomes this box's right limit in pixels; 0 lets fitted go to
        // the frame's border. Example: NCAAF at 990 may widen up to 1890 twips, where CFL starts.
        const int right = nextLeft > 0 ? Twips::toPixelsX(nextLeft) : 0;
        return checkBox(f, QString::fromLatin1(text), twips(left, top, 450, 210), false, right);
    };
    chkFootball = sport("Football", 210, 630, 1155);
    chkNFL = league("NFL", 330, 960, 990);
    chkNCAA = league("NCAAF", 990, 960, 1890);
    chkCFL = league("CFL", 1890, 960, 2610);
    chkAFL = league("Arena", 2610, 960, 0);
    chkEFL = league("NFL-Europe", 330, 1260, 0);
    chkBasketball = sport("Basketball", 210, 1650, 1275);
    chkNBA = league("NBA", 330, 1980, 1020);
    chkNBCA = league("NCAAB", 1020, 1980, 1920);
    chkWNBA = league("WNBA", 1920, 1980, 2970);
    chkWNBCA = league("WNCAAB", 2970, 1980, 0);
    chkBaseball = sport("Baseball", 210, 2520, 1155);
    chkMLB = league("MLB", 330, 2820, 1020);
    chkCLB = league("CBB", 1020, 2820, 0);
    chkHockey = sport("Hockey", 210, 3330, 1275);
    chkNHL = league("NHL", 330, 3660, 1020);
    chkNHCL = league("NCAAH", 1020, 3660, 0);
    chkSoccer = checkBox(f, QStringLiteral("Soccer"), twips(210, 4170, 1005, 210));
    chkOther = checkBox(f, QStringLiteral("Other"), twips(1770, 4170, 1125, 210));
    // Soccer and Other start unchecked, matching their "0" defaults in sportBoxes.
    chkSoccer->setValue(0);
    chkOther->setValue(0);
    // Nothing enables these two: Football cannot be changed here.
    chkFootball->setEnabled(false);
    chkNFL->setEnabled(false);
    cmdSports = applyButton(f, QStringLiteral("Apply"));

    // Each sport box drives its leagues: they are enabled at value 1 only, and disabled when the
    // sport is unchecked or grayed.
    const auto leagues = [this](ValueCheckBox* sportBox, std::initializer_list<ValueCheckBox*> boxes) {
        // A copy is captured, because the initializer_list does not outlive this call.
        const QList<ValueCheckBox*> list(boxes);
        connect(sportBox, &ValueCheckBox::valueChanged, this, [list](int value) {
            for (ValueCheckBox* box : list) {
                box->setEnabled(value == 1);
            }
        });
    };
    leagues(chkFootball, {chkNFL, chkNCAA, chkAFL, chkCFL, chkEFL});
    leagues(chkBasketball, {chkNBA, chkNBCA, chkWNBA, chkWNBCA});
    leagues(chkBaseball, {chkMLB, chkCLB});
    leagues(chkHockey, {chkNHL, chkNHCL});
}

void frmPreferences::buildAlertsAndSounds()
{
    QWidget* f = fAlertsAndSounds;
    heading(f, QStringLiteral("Sounds"), 330);
    chkPlayMessage = checkBox(f, QStringLiteral("Play a sound when a Message is received"), twips(450, 630, 3645, 210));
    chkPlayPromotion =
        checkBox(f, QStringLiteral("Play a sound when a Promotion is received"), twips(450, 900, 3645, 210));
    chkPlayLineMove =
        checkBox(f, QStringLiteral("Play a sound when a Line Move is received"), twips(450, 1170, 3585, 210));
    // The Voice caption is right-aligned against its list and may grow to the left.
    lblVoice = caption(f, QStringLiteral("Voice:"), twips(60, 1500, 1665, 195));
    cboVoice = dropDown(f, {QStringLiteral("Female"), QStringLiteral("Male")}, twips(1860, 1440, 2025, 330));
    heading(f, QStringLiteral("Alerts"), 2550);
    chkAlertMessage =
        checkBox(f, QStringLiteral("Display Alerts when a Message is received"), twips(450, 2880, 3645, 210));
    chkAlertPromotion =
        checkBox(f, QStringLiteral("Display Alerts when a Promotion is received"), twips(450, 3180, 3585, 210));
    cmdAlertsAndSounds = applyButton(f, QStringLiteral("Apply"));
    // The voice controls follow Play Line Move: enabled at 1, disabled when unchecked or grayed.
    connect(chkPlayLineMove, &ValueCheckBox::valueChanged, this, [this](int value) {
        lblVoice->setEnabled(value == 1);
        cboVoice->setEnabled(value == 1);
    });
}

void frmPreferences::buildContactUs()
{
    QWidget* f = fContactUs;
    auto* contact = place(new QLabel(QStringLiteral("Contact:"), f), twips(90, 330, 615, 195));
    // The caption may grow only up to the list's left edge at 750 twips.
    fitted(contact, Twips::toPixelsX(750));
    cboContact = dropDown(f,
                          {QStringLiteral("Tech"), QStringLiteral("Lines"), QStringLiteral("Handicappers"),
                           QStringLiteral("Promotions"), QStringLiteral("News"), QStringLiteral("Alerts"),
                           QStringLiteral("Others")},
                          twips(750, 300, 3285, 330));
    // With no right limit, this caption may grow to the frame's border.
    fitted(place(new QLabel(QStringLiteral("Description (Please insert detailed error message):"), f),
                 twips(120, 750, 3675, 270)));
    txtMessage = place(new QPlainTextEdit(f), twips(90, 1050, 3945, 2865));
    // No wrapping; both scroll bars stay shown.
    txtMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdContactUs = place(new QPushButton(QStringLiteral("Submit"), f), twips(2910, 3990, 1125, 375));
    cmdContactUs->setFont(dialogFont(false, "Verdana"));
}

void frmPreferences::Form_Load()
{
    setWindowIcon(Pictures::programIcon());
    // Medium and Female until a page load reads the file.
    cboSpeedLine->setCurrentIndex(2);
    cboSpeedNews->setCurrentIndex(2);
    cboVoice->setCurrentIndex(0);
    // No recipient is chosen; cmdContactUs_Click refuses index -1.
    cboContact->setCurrentIndex(-1);
    clsBarNode* bar = usbPref->AddBar(QString(), QStringLiteral("Preferences"));
    const char* items[] = {"Personal", "General", "Sports", "Alerts && Sounds", "Contact Us"};
    clsBarItem* first = nullptr;
    for (int i = 0; i < 5; ++i) {
        // The item data "K1" to "K5" is how usbPref_Click finds the page; the order matches
        // m_frames.
        clsBarItem* item = bar->AddItem(QStringLiteral("K%1").arg(i + 1), QString::fromLatin1(items[i]), 0);
        // Keeps the first item added.
        first = first ? first : item;
    }
    // Opens the Personal page. m_currentPage is still 0, so nothing is asked.
    usbPref_Click(first);
    // Typing right after the dialog opens goes to the first box, not to the side bar that comes
    // first in the tab order.
    txtFirstName->setFocus();
}

void frmPreferences::usbPref_Click(QObject* ClickedObject)
{
    // A service call waits for its answer: its page stays until then.
    if (m_calling) {
        return;
    }
    // Page 0 happens only before the first page is shown.
    if (m_currentPage != 0) {
        const bool goOn = ConfirmPageChanges();
        // Confirming can end the dialog: applying Personal runs a call, and a close asked for
        // inside it is carried out when the call ends. The switch then stops. goOn is false when
        // Personal's checks refused the values.
        if (m_unloading || !goOn) {
            return;
        }
    }
    // All frames are hidden before the key is read; a click on the bar title therefore leaves none
    // shown.
    for (QGroupBox* frame : m_frames) {
        frame->hide();
    }
    QString key;
    // A bar item or the bar node itself may be clicked; any other sender leaves the key empty,
    // which means page 0.
    if (auto* item = qobject_cast<clsBarItem*>(ClickedObject)) {
        key = item->ItemData().toString();
    } else if (auto* node = qobject_cast<clsBarNode*>(ClickedObject)) {
        key = node->ItemData().toString();
    }
    int page = 0;
    for (int i = 1; i <= 5; ++i) {
        // Compared without regard to case: "k3" gives page 3.
        if (key.compare(QStringLiteral("K%1").arg(i), Qt::CaseInsensitive) == 0) {
            page = i;
        }
    }
    switch (page) {
    case 1:
        loadPersonal();
        break;
    case 2:
        loadGeneral();
        break;
    case 3:
        loadSports();
        break;
    case 4:
        loadAlertsAndSounds();
        break;
    // The contact page loads nothing; its text stays between visits.
    case 5:
        break;
    default:
        // The bar title: the side bar folds or unfolds the bar; every page stays hidden.
        return;
    }
    // Not reached for the bar title, so m_currentPage still names the hidden page, and the next
    // switch still checks its edits.
    m_currentPage = page;
    m_frames[page - 1]->show();
    m_frames[page - 1]->raise();
}

void frmPreferences::loadPersonal()
{
    const Cini ini = settings("Personal");
    txtFirstName->setText(ini.GetValue(QStringLiteral("FirstName"), QString()));
    txtLastName->setText(ini.GetValue(QStringLiteral("LastName"), QString()));
    txtEMail->setText(ini.GetValue(QStringLiteral("Email"), QString()));
    txtCD->setText(ini.GetValue(QStringLiteral("CD"), QString()));
    // The snapshot ConfirmPageChanges compares against.
    m_personal = personalFromControls();
}

void frmPreferences::loadGeneral()
{
    const Cini ini = settings("General");
    cboSpeedLine->setCurrentIndex(speedPosition(ini, "SpeedLine"));
    cboSpeedNews->setCurrentIndex(speedPosition(ini, "SpeedNews"));
    chkBalloonMessage->setValue(checkValue(ini, "BalloonMessage", "1"));
    chkBalloonPromotion->setValue(checkValue(ini, "BalloonPromotion", "1"));
    chkLogo->setValue(checkValue(ini, "DisplayLogo", "1"));
    chkOddmark->setValue(checkValue(ini, "DisplayOddmark", "1"));
    // Taken after loading, so the values as stored count as unchanged.
    m_general = generalFromControls();
}

std::array<frmPreferences::SportBox, 19> frmPreferences::sportBoxes() const
{
    // Each entry is the key in the Sports section, its box and its default. Loading and applying
    // both use this one table, so they read and write the same keys.
    return {{
        {"Football", chkFootball, "1"},
        {"NFL", chkNFL, "1"},
        {"NCAA", chkNCAA, "1"},
        {"AFL", chkAFL, "1"},
        {"CFL", chkCFL, "1"},
        {"EFL", chkEFL, "1"},
        {"Basketball", chkBasketball, "1"},
        {"NBA", chkNBA, "1"},
        {"NBCA", chkNBCA, "1"},
        {"WNBA", chkWNBA, "1"},
        {"WNBCA", chkWNBCA, "1"},
        {"Baseball", chkBaseball, "1"},
        {"MLB", chkMLB, "1"},
        {"CLB", chkCLB, "1"},
        {"Hockey", chkHockey, "1"},
        {"NHL", chkNHL, "1"},
        {"NHCL", chkNHCL, "1"},
        {"Soccer", chkSoccer, "0"},
        {"Other", chkOther, "0"},
    }};
}

void frmPreferences::loadSports()
{
    const Cini ini = settings("Sports");
    // No snapshot is taken; ConfirmPageChanges has no case for page 3, so sports edits are left
    // without a question.
    for (const SportBox& sport : sportBoxes()) {
        sport.box->setValue(checkValue(ini, sport.key, sport.fallback));
    }
}

void frmPreferences::loadAlertsAndSounds()
{
    const Cini ini = settings("Alerts");
    const std::optional<int32_t> voice = Conversions::toWholeNumber(ini.GetValue(QStringLiteral("Voice"), "0"));
    // A Voice other than 0 or 1, or one that cannot be read, shows the first entry.
    cboVoice->setCurrentIndex(voice && (*voice == 0 || *voice == 1) ? *voice : 0);
    chkPlayMessage->setValue(checkValue(ini, "PlayMessage", "1"));
    chkPlayPromotion->setValue(checkValue(ini, "PlayPromotion", "1"));
    chkPlayLineMove->setValue(checkValue(ini, "PlayLineMove", "1"));
    chkAlertMessage->setValue(checkValue(ini, "AlertMessage", "1"));
    chkAlertPromotion->setValue(checkValue(ini, "AlertPromotion", "1"));
    m_alerts = alertsFromControls();
}

frmPreferences::PersonalValues frmPreferences::personalFromControls() const
{
    return {txtFirstName->text(), txtLastName->text(), txtEMail->text(), txtCD->text()};
}

frmPreferences::GeneralValues frmPreferences::generalFromControls() const
{
    // Speeds compare as 1 to 5. A check box counts as true at 1 only, so a grayed box equals an
    // unchecked one here.
    return {static_cast<int16_t>(cboSpeedLine->currentIndex() + 1),
            static_cast<int16_t>(cboSpeedNews->currentIndex() + 1),
            chkBalloonMessage->value() == 1,
            chkBalloonPromotion->value() == 1,
            chkLogo->value() == 1,
            chkOddmark->value() == 1};
}

frmPreferences::AlertsValues frmPreferences::alertsFromControls() const
{
    return {chkPlayMessage->value() == 1,  chkPlayPromotion->value() == 1,
            chkPlayLineMove->value() == 1, static_cast<int16_t>(cboVoice->currentIndex()),
            chkAlertMessage->value() == 1, chkAlertPromotion->value() == 1};
}

// Returns whether the caller may go on. It is false only when the user chose to apply Personal and
// its checks refused the values.
bool frmPreferences::ConfirmPageChanges()
{
    bool changed = false;
    switch (m_currentPage) {
    case 1: {
        const PersonalValues now = personalFromControls();
        changed = !sameText(now.firstName, m_personal.firstName) || !sameText(now.lastName, m_personal.lastName) ||
                  !sameText(now.eMail, m_personal.eMail) || !sameText(now.code, m_personal.code);
        break;
    }
    case 2: {
        const GeneralValues now = generalFromControls();
        changed = now.speedLine != m_general.speedLine || now.speedNews != m_general.speedNews ||
                  now.balloonMessage != m_general.balloonMessage ||
                  now.balloonPromotion != m_general.balloonPromotion || now.logo != m_general.logo ||
                  now.oddmark != m_general.oddmark;
        break;
    }
    case 4: {
        const AlertsValues now = alertsFromControls();
        changed = now.playMessage != m_alerts.playMessage || now.playPromotion != m_alerts.playPromotion ||
                  now.playLineMove != m_alerts.playLineMove || now.alertMessage != m_alerts.alertMessage ||
                  now.alertPromotion != m_alerts.alertPromotion || now.voice != m_alerts.voice;
        break;
    }
    default:
        // The Sports and Contact pages, and page 0, are never asked about.
        return true;
    }
    if (!changed) {
        return true;
    }
    const MsgBox::Answer answer =
        MsgBox::show(QStringLiteral("All changes made will be lost.\r\nDo you want to apply the changes?"),
                     messageTitle(), MsgBox::Icon::Question, MsgBox::Buttons::YesNo);
    // Any answer but Yes drops the edits; the page reloads from the file when it is shown again.
    if (answer != MsgBox::Yes) {
        return true;
    }
    switch (m_currentPage) {
    case 1:
        // The user chose to apply: what the checks refuse stays to be put right, not thrown away.
        return applyPersonal();
    case 2:
        // Applies as the General button would, with its ticker update.
        cmdGeneral_Click();
        break;
    case 4:
        // Writes the Alerts section and renews its snapshot.
        cmdAlertsAndSounds_Click();
        break;
    default:
        break;
    }
    return true;
}

void frmPreferences::cmdGeneral_Click()
{
    if (m_calling) {
        return;
    }
    // Stored as 1 to 5, one more than the list position.
    const int speedLine = cboSpeedLine->currentIndex() + 1;
    const int speedNews = cboSpeedNews->currentIndex() + 1;
    Cini ini = settings("General");
    ini.SetValue(QStringLiteral("SpeedLine"), number(speedLine));
    ini.SetValue(QStringLiteral("SpeedNews"), number(speedNews));
    ini.SetValue(QStringLiteral("BalloonMessage"), number(chkBalloonMessage->value()));
    ini.SetValue(QStringLiteral("BalloonPromotion"), number(chkBalloonPromotion->value()));
    ini.SetValue(QStringLiteral("DisplayLogo"), number(chkLogo->value()));
    ini.SetValue(QStringLiteral("DisplayOddmark"), number(chkOddmark->value()));
    // The ticker pumps window messages while it looks for its lines.
    const bool logo = chkLogo->value() == 0;
    // Both flags mean hide: 0 hides the picture, while 1 and a grayed 2 show it.
    const bool oddmark = chkOddmark->value() == 0;
    // The values as applied, not as they stand after the wait: an edit made meanwhile is a change.
    m_general = generalFromControls();
    // The lambda runs inside runCall before it returns, so capturing the locals by reference is
    // enough. The button stays disabled while the ticker updates.
    runCall(cmdGeneral, [&] {
        PreferencesTicker& desktop = ticker();
        desktop.ShowHideLogo(QStringLiteral("Image"), logo);
        desktop.ShowHideLogo(QStringLiteral("ucFormattedLabel"), oddmark);
        // The line speed goes with action 211 and the news speed with 210.
        desktop.SetMarqueeSpeed(speedLine, 211);
        desktop.SetMarqueeSpeed(speedNews, 210);
    });
}

void frmPreferences::cmdAlertsAndSounds_Click()
{
    // Writes the file and the snapshot only; it sends nothing to the ticker and has no m_calling
    // check.
    Cini ini = settings("Alerts");
    ini.SetValue(QStringLiteral("Voice"), number(cboVoice->currentIndex()));
    ini.SetValue(QStringLiteral("PlayMessage"), number(chkPlayMessage->value()));
    ini.SetValue(QStringLiteral("PlayPromotion"), number(chkPlayPromotion->value()));
    ini.SetValue(QStringLiteral("PlayLineMove"), number(chkPlayLineMove->value()));
    ini.SetValue(QStringLiteral("AlertMessage"), number(chkAlertMessage->value()));
    ini.SetValue(QStringLiteral("AlertPromotion"), number(chkAlertPromotion->value()));
    m_alerts = alertsFromControls();
}

void frmPreferences::cmdSports_Click()
{
    Cini ini = settings("Sports");
    QHash<QString, int> values;
    for (const SportBox& sport : sportBoxes()) {
        // Each value is written as 0, 1 or 2.
        ini.SetValue(QString::fromLatin1(sport.key), number(sport.box->value()));
        // A key missing from the hash reads as 0, so it counts as unchecked in the criteria.
        values.insert(QString::fromLatin1(sport.key), sport.box->value());
    }
    // The start-up's table of terms; here a box counts only when it is checked, not grayed.
    const StartupSettings::SportsCriteria criteria = StartupSettings::BuildSportsCriteria(
        [&](const QString& key) { return values.value(key) == 1 ? QStringLiteral("1") : QStringLiteral("0"); });
    // The criteria are set at once in the globals, with no call to the server.
    gFootballCriteria = criteria.football;
    gOtherCriteria = criteria.other;
}

void frmPreferences::cmdPersonal_Click()
{
    applyPersonal();
}

// Returns false only when a check refused. It returns true when a call is already running, when
// the values were applied, and when a close was carried out after the call.
bool frmPreferences::applyPersonal()
{
    if (m_calling) {
        // A call already runs: nothing is applied, and the caller may go on.
        return true;
    }
    const QString firstName = Conversions::trimSpaces(txtFirstName->text());
    const QString lastName = Conversions::trimSpaces(txtLastName->text());
    const QString eMail = Conversions::trimSpaces(txtEMail->text());
    const QString code = Conversions::trimSpaces(txtCD->text());
    const qsizetype at = eMail.indexOf(QLatin1Char('@'));
    const struct
    {
        bool fails;
        QLineEdit* box;
        const char* message;
    } checks[] = {
        {eMail.isEmpty(), txtEMail, "E-mail address is required"},
        {at < 0 || eMail.indexOf(QLatin1Char('.'), at + 1) < 0, txtEMail, "Invalid E-mail address"},
        {firstName.isEmpty(), txtFirstName, "First Name is required"},
        {lastName.isEmpty(), txtLastName, "Last Name is required"},
    };
    for (const auto& check : checks) {
        if (check.fails) {
            // The dialog stays on the page, also when a click on the bar title had hidden it.
            fPersonal->show();
            // The page is shown and raised even when it had been hidden by a click on the bar
            // title.
            fPersonal->raise();
            check.box->setFocus();
            inform(QString::fromLatin1(check.message));
            return false;
        }
    }
    // The mode is set before the details are written.
    restrictToOwner(gAppPath + QStringLiteral("/desktop.ini"));
    Cini ini = settings("Personal");
    ini.SetValue(QStringLiteral("FirstName"), firstName);
    ini.SetValue(QStringLiteral("LastName"), lastName);
    ini.SetValue(QStringLiteral("Email"), eMail);
    ini.SetValue(QStringLiteral("CD"), code);
    // The global follows the trimmed code at once, before the server answers.
    gPromoCode = code;
    // The texts as applied, not as they stand after the wait: an edit made meanwhile is a change.
    m_personal = personalFromControls();
    bool answered = false;
    if (!runCall(cmdPersonal, [&] {
            // The test service if one is given, else the real call; false means no answer.
            answered = m_services.updateCustomer ? m_services.updateCustomer(firstName, lastName, eMail, code)
                                                 : CallUpdateCustomer(firstName, lastName, eMail, code);
        })) {
        // A close was asked for during the call and has been handled, so no message follows.
        return true;
    }
    if (answered) {
        inform(QStringLiteral("Thanks you for registering with Oddmark"));
    } else {
        inform(QStringLiteral("An error happend while your registering information has been sent to the server\r\n"
                              "Please try again later"),
               MsgBox::Icon::Critical);
    }
    return true;
}

void frmPreferences::cmdContactUs_Click()
{
    if (m_calling) {
        return;
    }
    // Still -1 from Form_Load until the user picks a recipient.
    if (cboContact->currentIndex() < 0) {
        inform(QStringLiteral("Please select a recipient to the message"));
        return;
    }
    // A message of spaces only counts as empty.
    const QString message = Conversions::trimSpaces(txtMessage->toPlainText());
    if (message.isEmpty()) {
        inform(QStringLiteral("Please write a message to the recipient"));
        return;
    }
    // The sender's details come from the file, not from the Personal boxes, so edits not yet
    // applied are not sent.
    const Cini ini = settings("Personal");
    const QString firstName = ini.GetValue(QStringLiteral("FirstName"), QString());
    const QString lastName = ini.GetValue(QStringLiteral("LastName"), QString());
    const QString eMail = ini.GetValue(QStringLiteral("EMail"), QString());
    const QString recipient = cboContact->currentText();
    bool answered = false;
    if (!runCall(cmdContactUs, [&] {
            answered = m_services.sendEMail ? m_services.sendEMail(firstName, lastName, eMail, recipient, message)
                                            : CallSendEMail(firstName, lastName, eMail, recipient, message);
        })) {
        return;
    }
    // Without an answer the message did not go: say so, and the text stays for another try.
    if (answered) {
        inform(QStringLiteral("An E-Mail has been sent to Oddmark Support\r\nThank you for your collaboration"));
    } else {
        inform(QStringLiteral("Your message could not be sent to the server\r\nPlease try again later"),
               MsgBox::Icon::Critical);
    }
}

// Returns false when a close asked for during the call was carried out after it.
bool frmPreferences::runCall(QPushButton* button, const std::function<void()>& call)
{
    // The service call blocks the thread until its answer; input given meanwhile is handled in the
    // pump it makes after the answer (and the ticker pumps while it looks for its lines), still
    // inside the call: a second click must not send again, and a close asked for then waits for
    // the call's end, then asks about edits as Close does.
    m_calling = true;
    // The disabled button shows the call is running and takes no clicks meanwhile.
    button->setEnabled(false);
    call();
    button->setEnabled(true);
    m_calling = false;
    // std::exchange reads and clears the flag in one step, so the deferred close runs once.
    if (std::exchange(m_closeWhenCallEnds, false)) {
        // m_calling is false by now, so cmdClose_Click asks about edits instead of deferring
        // again.
        cmdClose_Click();
        return false;
    }
    return true;
}

PreferencesTicker& frmPreferences::ticker() const
{
    // The injected ticker if there is one, else the global adapter.
    return m_services.ticker ? *m_services.ticker : desktopFormTicker();
}

void frmPreferences::cmdClose_Click()
{
    if (m_calling) {
        // Remembered; runCall closes when the call returns.
        m_closeWhenCallEnds = true;
        return;
    }
    // Values the page's checks refused keep the dialog open on their page.
    if (ConfirmPageChanges() && !m_calling) {
        // Applying Personal from the question may run a call whose deferred close has already
        // unloaded. unload's own guard keeps a second pass from doing anything.
        unload();
    }
}

void frmPreferences::reject()
{
    // Escape and other rejects go the way of Close, with the question about edits.
    cmdClose_Click();
}

void frmPreferences::unload()
{
    // Runs once; a second close from anywhere is ignored.
    if (m_unloading) {
        return;
    }
    m_unloading = true;
    // Null also just after a box of the dialog's has closed, before the dialog has the focus back.
    const QWidget* active = QApplication::activeWindow();
    // closeEvent sees m_unloading and accepts. WA_DeleteOnClose deletes the dialog later, so the
    // members used below still exist.
    close();
    // The keyboard goes back to the window that opened the dialog: without a window manager it
    // would go nowhere, and a window manager may pass it to another window.
    QWidget* owner = parentWidget();
    // Only when the dialog or no window was active; a window the user had moved to keeps its
    // focus.
    if ((!active || active == this) && owner && owner->isVisible()) {
        owner->activateWindow();
    }
}

void frmPreferences::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system. Only a show asked for by the program centres
    // the dialog: on a 1920×1080 screen at 0,0, a 480×400 dialog moves to (720, 340).
    if (!event->spontaneous()) {
        const QRect screen = Screen::geometry();
        move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
        // Qt asks for the focus only for a modal window, and without a window manager nothing
        // else gives it: the dialog asks itself (once it is mapped).
        activateWindow();
    }
    QDialog::showEvent(event);
}

void frmPreferences::closeEvent(QCloseEvent* event)
{
    // The window's own close box closes as the Close button does (whose own close() lands here
    // while this one runs, and is ignored).
    if (!m_unloading) {
        // Otherwise the close came from unload itself and is accepted.
        cmdClose_Click();
    }
    // Refused until unload has begun. cmdClose_Click decides, and its unload comes back through
    // here with the flag set.
    event->setAccepted(m_unloading);
}

bool frmPreferences::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        // After the box's own focus handling; keys already typed meanwhile stay as they are.
        QTimer::singleShot(0, box, [box, text = box->text()] {
            // The text was captured at focus time; if keys typed meanwhile changed it, nothing is
            // selected.
            if (box->text() == text) {
                // home(false) moves the cursor to the start, and end(true) then selects to the
                // end: the whole text is selected with the cursor at the end.
                box->home(false);
                box->end(true);
            }
        });
        // The focus event still reaches the box.
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Line edits keep their presses; objects that are not widgets are ignored.
    if (!widget || box) {
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress) {
        return false;
    }
    // Only a press on the surface itself, not on a control inside it; any button moves the window.
    const auto* press = static_cast<QMouseEvent*>(event);
    // childAt gives null when the press hit the surface itself, so a press on a control inside
    // does not drag.
    if (widget->childAt(press->position().toPoint()) == nullptr) {
        CaptionDrag::start(this, *press);
    }
    // While a call waits, the side bar neither folds its bar nor switches the page.
    return widget == usbPref && m_calling;
}

PreferencesTicker& desktopFormTicker()
{
    // One adapter with no state; gDesktopForm is read on every call, so it follows the window's
    // life.
    static DesktopFormTicker ticker;
    return ticker;
}

namespace {

void DesktopFormTicker::ShowHideLogo(const QString& Control, bool hide)
{
    // Without a ticker window the change is dropped; desktop.ini already holds it.
    if (gDesktopForm) {
        gDesktopForm->ShowHideLogo(Control, hide);
    }
}

void DesktopFormTicker::SetMarqueeSpeed(int speed, int Action)
{
    if (gDesktopForm) {
        gDesktopForm->SetMarqueeSpeed(speed, Action);
    }
}

} // namespace
