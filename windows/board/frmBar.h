#pragma once

#include "BoardParsers.h"
#include "ControlArray.h"
#include "ModuleFetch.h"
#include "SkinnedForm.h"
#include "WaitLoop.h"
#include "XmlDocument.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class GameInfo;
class ucFormattedLabel;

// The board window: takes the ticker's place, skinned from module 108, and pages the schedule on
// its own copy of the board records. The ticker opens it: move it to the ticker's place, set
// Module to 108, call Board(), show it.
class frmBar : public SkinnedForm
{
    Q_OBJECT

public:
    struct Services
    {
        // A new worker object for the module's objects; empty: "Fetchwell.Thread".
        ModuleFetch::WorkerFactory createWorker;
    };

    explicit frmBar(Services services = {}, QWidget* parent = nullptr);
    ~frmBar() override;

    int16_t Module() const { return moduleId(); }
    // Loads the module (from the cache, else one request), builds the window, fades it in and
    // shows the first game. Returns when all that is done.
    void setModule(int16_t value);
    // The window's entry in gModules; -1 before the load.
    qsizetype ModuleIndex = -1;
    BusyFlag ModuleBusy;

    // Takes a copy of gBoard; the game shown stays where it was.
    void Board();
    QList<BoardGame> BoardGames;

    // Set by the close hot spot (204): closing then ends the program.
    bool EndProgram = false;

    // The automatic advance of the game label, every 3 s from creation on.
    QTimer tmBoard;
    GameInfo& gameInfo();

    // Controls the builder fills.
    ImageControl* picSound() override { return m_picSound; }
    QPixmap ilSound(int image) const override;
    ControlArray<ucFormattedLabel>* txt() override { return &m_txt; }

    // Worker callback: only "Module" acts.
    Q_INVOKABLE void DoneWebService(const XmlDocument* Document, QString& Caption);

    // A press on the window's surface: the hot spot under the pointer acts, then the window drags.
    void Form_MouseDown(Qt::MouseButton Button);
    void picSound_Click();

public slots:
    void tmBoard_Timer();

protected:
    void changeEvent(QEvent* event) override;
    void setAway(bool away) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hoverPictureMouseDown(ImageControl* picture, Qt::MouseButton button) override;

    void Form_QueryUnload() override;
    void Form_Unload() override;

private:
    void connectLabels();

    Services m_services;
    bool m_released = false;
    ImageControl* m_picSound = nullptr;
    ControlArray<ucFormattedLabel> m_txt;
    std::unique_ptr<GameInfo> m_game;
    QList<QPointer<ucFormattedLabel>> m_connected;
};

// The open board window of the run, or none.
inline QPointer<frmBar> gBarForm;
