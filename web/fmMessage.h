#pragma once

#include <QPointer>
#include <QWidget>

#include "core/JsonData.h"

class QLabel;
class QTimer;

// The notice that the board connection was lost: a small window over the others with one
// sentence, gone by itself after two seconds.
class TfmMessage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DisplayMs = 2000;

    // ACenter is the window the notice is centred on whenever it is shown.
    explicit TfmMessage(QWidget *ACenter = nullptr);
    ~TfmMessage() override;

    QLabel &lbMsg() const { return *FlbMsg; }
    QTimer &Timer() const { return *FTimer; }

    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void TimerTimer();

    QPointer<QWidget> FCenter;
    QLabel *FlbMsg = nullptr;
    QTimer *FTimer = nullptr;
};
