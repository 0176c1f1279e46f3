/*
 * Centres a window on another window's frame, or on the primary screen's available area, moving it
 * by frame geometry.
 */
#include "web/CentreOn.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOn(QWidget &AWindow, const QWidget *AAround)
{
    QRect Around;
    if (AAround)
        Around = AAround->frameGeometry();
    else if (const QScreen *Screen = QGuiApplication::primaryScreen())
        Around = Screen->availableGeometry();
    QRect Frame = AWindow.frameGeometry();
    Frame.moveCenter(Around.center());
    AWindow.move(Frame.topLeft());
}
