#pragma once

class QWidget;

// Moves the window so that its centre is the centre of AAround, or of the primary screen's
// free area when there is no such window.
void CentreOn(QWidget &AWindow, const QWidget *AAround);
