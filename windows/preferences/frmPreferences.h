#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class PreferencesTicker;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ValueCheckBox;
class uSideBar;

// What the preferences dialog calls outside itself; tests replace each.
struct PreferencesServices
{
    // The running ticker; null: the ticker window of the run.
    PreferencesTicker* ticker = nullptr;
    // The service calls; empty: the real ones. Both block until the answer, pumping window
    // messages only before they send and after it.
    std::function<bool(const QString& FirstName, const QString& LastName, const QString& EMail, const QString& Code)>
        updateCustomer;
    std::function<bool(const QString& FirstName, const QString& LastName, const QString& EMail,
                       const QString& Recipient, const QString& Message)>
        sendEMail;
};

// The preferences dialog: five pages picked from a side bar, each loaded from desktop.ini when it
// is shown and written back by its Apply button; the contact page sends a message to the staff.
// It deletes itself when it closes.
class frmPreferences : public QDialog
{
    Q_OBJECT

public:
    using Services = PreferencesServices;

    explicit frmPreferences(Services services = {}, QWidget* owner = nullptr);
    ~frmPreferences() override;

    // Makes PreferencesSeam::open open this dialog: modeless from the ticker, modal from the board.
    static void installOpener();
    // Opens a new dialog, modeless and owned by owner (the ticker window).
    static frmPreferences* showModeless(QWidget* owner, Services services = {});
    // Opens a new dialog modal over owner (the board window) and returns when it is closed.
    static void showModal(QWidget* owner, Services services = {});

    // 0 before the first page is shown, then 1 Personal, 2 General, 3 Sports, 4 Alerts & Sounds, 5 Contact Us.
    int32_t currentPage() const { return m_currentPage; }
    // The width a label's or check box's caption takes when drawn in its font.
    static int drawnWidth(const QWidget* control);
    // The title of every box the dialog shows.
    static QString messageTitle();

    uSideBar* usbPref = nullptr;
    QGroupBox* fPersonal = nullptr;
    QGroupBox* fGeneral = nullptr;
    QGroupBox* fSports = nullptr;
    QGroupBox* fAlertsAndSounds = nullptr;
    QGroupBox* fContactUs = nullptr;
    QPushButton* cmdClose = nullptr;

    QLineEdit* txtFirstName = nullptr;
    QLineEdit* txtLastName = nullptr;
    QLineEdit* txtEMail = nullptr;
    QLineEdit* txtCD = nullptr;
    QPushButton* cmdPersonal = nullptr;

    QComboBox* cboSpeedLine = nullptr;
    QComboBox* cboSpeedNews = nullptr;
    ValueCheckBox* chkBalloonMessage = nullptr;
    ValueCheckBox* chkBalloonPromotion = nullptr;
    ValueCheckBox* chkLogo = nullptr;
    ValueCheckBox* chkOddmark = nullptr;
    QPushButton* cmdGeneral = nullptr;

    ValueCheckBox* chkFootball = nullptr;
    ValueCheckBox* chkNFL = nullptr;
    ValueCheckBox* chkNCAA = nullptr;
    ValueCheckBox* chkAFL = nullptr;
    ValueCheckBox* chkCFL = nullptr;
    ValueCheckBox* chkEFL = nullptr;
    ValueCheckBox* chkBasketball = nullptr;
    ValueCheckBox* chkNBA = nullptr;
    ValueCheckBox* chkNBCA = nullptr;
    ValueCheckBox* chkWNBA = nullptr;
    ValueCheckBox* chkWNBCA = nullptr;
    ValueCheckBox* chkBaseball = nullptr;
    ValueCheckBox* chkMLB = nullptr;
    ValueCheckBox* chkCLB = nullptr;
    ValueCheckBox* chkHockey = nullptr;
    ValueCheckBox* chkNHL = nullptr;
    ValueCheckBox* chkNHCL = nullptr;
    ValueCheckBox* chkSoccer = nullptr;
    ValueCheckBox* chkOther = nullptr;
    QPushButton* cmdSports = nullptr;

    ValueCheckBox* chkPlayMessage = nullptr;
    ValueCheckBox* chkPlayPromotion = nullptr;
    ValueCheckBox* chkPlayLineMove = nullptr;
    QLabel* lblVoice = nullptr;
    QComboBox* cboVoice = nullptr;
    ValueCheckBox* chkAlertMessage = nullptr;
    ValueCheckBox* chkAlertPromotion = nullptr;
    QPushButton* cmdAlertsAndSounds = nullptr;

    QComboBox* cboContact = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
    QPushButton* cmdContactUs = nullptr;

    // The side bar's click on its bar title or an item: asks about the shown page, then shows the item's page;
    // nothing while a service call waits, and the page stays when its checks refused the values applied.
    void usbPref_Click(QObject* ClickedObject);
    void cmdClose_Click();
    void cmdPersonal_Click();
    void cmdGeneral_Click();
    void cmdSports_Click();
    void cmdAlertsAndSounds_Click();
    void cmdContactUs_Click();

    // Escape closes as Close does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PersonalValues
    {
        QString firstName;
        QString lastName;
        QString eMail;
        QString code;
    };
    struct GeneralValues
    {
        int16_t speedLine = 0;
        int16_t speedNews = 0;
        bool balloonMessage = false;
        bool balloonPromotion = false;
        bool logo = false;
        bool oddmark = false;
    };
    struct AlertsValues
    {
        bool playMessage = false;
        bool playPromotion = false;
        bool playLineMove = false;
        int16_t voice = 0;
        bool alertMessage = false;
        bool alertPromotion = false;
    };
    struct SportBox
    {
        const char* key;
        ValueCheckBox* box;
        const char* fallback; // what an absent key loads as
    };

    void buildPersonal();
    void buildGeneral();
    void buildSports();
    void buildAlertsAndSounds();
    void buildContactUs();
    void Form_Load();
    // Asks about the shown page's edits and applies them on Yes. False when the page's checks
    // refused what was typed: the close or page switch that asked does not happen.
    bool ConfirmPageChanges();
    // The Personal page's Apply; false when a check refused the values (nothing saved or sent).
    bool applyPersonal();
    void loadPersonal();
    void loadGeneral();
    void loadSports();
    // Each sport comes before its leagues, so its click handler sees them after it on load.
    std::array<SportBox, 19> sportBoxes() const;
    void loadAlertsAndSounds();
    PersonalValues personalFromControls() const;
    GeneralValues generalFromControls() const;
    AlertsValues alertsFromControls() const;
    PreferencesTicker& ticker() const;
    // Runs a service call with its button disabled; false when the dialog closed or a call already runs.
    bool runCall(QPushButton* button, const std::function<void()>& call);
    void unload();

    Services m_services;
    int32_t m_currentPage = 0;
    std::array<QGroupBox*, 5> m_frames{};
    PersonalValues m_personal;
    GeneralValues m_general;
    AlertsValues m_alerts;
    bool m_calling = false;
    bool m_closeWhenCallEnds = false;
    bool m_unloading = false;
};
