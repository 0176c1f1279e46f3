/*
 * Builds a frameless top-level window around a skinned frame and keeps its placement. On its own
 * (non-spontaneous) show it loads the stored placement, enlarges it to the design size and applies
 * the interface language. Each move, resize or window-state change while visible restarts a
 * single-shot timer, so a burst of changes leads to one save 500 ms after the last. On an accepted
 * close the timer is stopped and the placement is saved at once.
 */
#include "skin/SkinnedForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>

#include <algorithm>

#include "core/Disk.h"
#include "core/Globals.h"
#include "skin/FormUtils.h"

// The form has no parent, so it is a top-level window, and the frameless flag leaves all drawing
// of the frame to FSkin.
TSkinnedForm::TSkinnedForm(const char *AName, const std::string &ACaption, QSize ADesignSize)
    : TMultiLanguageForm(nullptr, Qt::Window | Qt::FramelessWindowHint), FDesignSize(ADesignSize),
      FSkin(*this, QPoint(34, 9))
{
    setObjectName(AName);
    setWindowTitle(QString::fromStdString(ACaption));
    resize(ADesignSize);
    // The timer is owned by the form, so it is deleted with it. A drag that sends many moves keeps
    // restarting it and saves only once.
    FtmSave = new QTimer(this);
    FtmSave->setSingleShot(true);
    FtmSave->setInterval(SaveDelayMs);
    connect(FtmSave, &QTimer::timeout, this, &TSkinnedForm::do_SavePlacement);
}

TSkinnedForm::~TSkinnedForm() = default;

void TSkinnedForm::ShowInFront()
{
    // A minimised window is restored first, so raising and activating it bring a visible window
    // forward.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TSkinnedForm::rp_Finalize(TJsonData &)
{
    close();
}

QSplitter *TSkinnedForm::MakeClientSplitter(QWidget &AClient)
{
    auto *Result = new QSplitter(Qt::Vertical, &AClient);
    Result->setObjectName("ClientSplitter");
    Result->setChildrenCollapsible(false);
    return Result;
}

void TSkinnedForm::FormShow()
{
    // Afterwards the size is raised to the design size in each direction. For example, a stored
    // 600 by 400 with a design of 800 by 500 becomes 800 by 500, and 900 by 400 becomes 900 by
    // 500. A maximised window keeps the size its state gives.
    LoadFormPosition(GetSettingsFolder(), *this, FDesignSize.width(), FDesignSize.height());
    if (!isMaximized())
        resize(std::max(width(), FDesignSize.width()), std::max(height(), FDesignSize.height()));
    do_ApplyLanguage(GetLanguage());
}

void TSkinnedForm::rp_SetCountry(TJsonData &AJsonData)
{
    do_ApplyLanguage(AJsonData.Values("Language"));
}

void TSkinnedForm::rp_ViewIsReady(TJsonData &)
{
    do_ApplyLanguage(GetLanguage());
}

void TSkinnedForm::do_ApplyLanguage(const std::string &ALanguage)
{
    set_language(ALanguage);
    // The constructor's caption is replaced by the title label's translated text, so the taskbar
    // follows the language.
    setWindowTitle(lbTitle().text());
}

void TSkinnedForm::FormClose()
{
    // Stopping the timer first keeps a pending save from firing after this direct one.
    FtmSave->stop();
    do_SavePlacement();
}

// A minimised window has no placement worth keeping; the one before it stays saved.
void TSkinnedForm::do_SavePlacement()
{
    if (isMinimized())
        return;
    // With a design of 800 by 500, a window of 790 by 600 is not saved, and the last stored
    // placement stays.
    if (width() >= FDesignSize.width() && height() >= FDesignSize.height())
        SaveFormPosition(GetSettingsFolder(), *this);
}

void TSkinnedForm::do_PlacementChanged()
{
    // Changes made while hidden, such as the constructor's resize, start no save.
    if (isVisible())
        FtmSave->start();
}

void TSkinnedForm::moveEvent(QMoveEvent *AEvent)
{
    TMultiLanguageForm::moveEvent(AEvent);
    do_PlacementChanged();
}

void TSkinnedForm::changeEvent(QEvent *AEvent)
{
    TMultiLanguageForm::changeEvent(AEvent);
    if (AEvent->type() == QEvent::WindowStateChange)
        do_PlacementChanged();
}

void TSkinnedForm::showEvent(QShowEvent *AEvent)
{
    TMultiLanguageForm::showEvent(AEvent);
    // Spontaneous shows come from the window system, for example a restore from the taskbar, and
    // do not reload the placement.
    if (!AEvent->spontaneous())
        FormShow();
}

void TSkinnedForm::closeEvent(QCloseEvent *AEvent)
{
    TMultiLanguageForm::closeEvent(AEvent);
    // A close refused by the base handler saves nothing.
    if (AEvent->isAccepted())
        FormClose();
}

void TSkinnedForm::resizeEvent(QResizeEvent *AEvent)
{
    TMultiLanguageForm::resizeEvent(AEvent);
    // The frame's parts are arranged for the new size before the save is scheduled.
    FSkin.Arrange();
    do_PlacementChanged();
}
