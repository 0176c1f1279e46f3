#pragma once

#include <QPoint>
#include <QRect>

#include "skin/SkinPainter.h"

class QLabel;
class QWidget;
class TBitmapButton;
class TBitmapWindow;

// The skinned frame a borderless program window wears: the painted border that moves and
// sizes the window, the white title, the client panel for the window's content and the
// minimise, full-screen and close buttons, which act on the window.
class TSkinFrame
{
public:
    // Builds the frame's widgets as children of AWindow, the title placed at ATitlePos.
    TSkinFrame(QWidget &AWindow, QPoint ATitlePos);

    QLabel &lbTitle() const { return *FlbTitle; }
    QWidget &plClient() const { return *FplClient; }
    TBitmapButton &btMinimize() const { return *FbtMinimize; }
    TBitmapButton &btFullScreen() const { return *FbtFullScreen; }
    TBitmapButton &btClose() const { return *FbtClose; }

    void btCloseClick();
    void btMinimizeClick();
    // Maximized becomes normal, anything else maximized.
    void btFullScreenClick();

    // Follows the window's size: the client panel and the buttons keep their distances to the
    // edges they are anchored to and stay above the border.
    void Arrange();
    // Where the client panel lies for the window's present size, laid out yet or not.
    QRect ClientRect() const;

private:
    TBitmapButton *do_CreateButton(const char *AName, TSkinPainter::TGlyph AGlyph);

    QWidget &FWindow;
    TBitmapWindow *FBitmapWindow = nullptr;
    QLabel *FlbTitle = nullptr;
    QWidget *FplClient = nullptr;
    TBitmapButton *FbtMinimize = nullptr;
    TBitmapButton *FbtFullScreen = nullptr;
    TBitmapButton *FbtClose = nullptr;
};
