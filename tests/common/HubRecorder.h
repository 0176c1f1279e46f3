#pragma once

#include <QObject>
#include <string>
#include <utility>
#include <vector>

#include "core/JsonData.h"

// Hub observer that records the messages tests watch for, in arrival order.
class THubRecorder : public QObject
{
    Q_OBJECT
public:
    THubRecorder();
    ~THubRecorder() override;

    Q_INVOKABLE void rp_LoadURL(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ConnectFailed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ShowWeb(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SystemMessage(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardError(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UpdateProgress(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UpdateDone(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ShowEditor(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData);
    Q_INVOKABLE void rp_RunCode(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Stop(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SystemRunJS(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Input(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardFileSaved(TJsonData &AJsonData);
    Q_INVOKABLE void rp_StopStep(TJsonData &AJsonData);
    Q_INVOKABLE void rp_View(TJsonData &AJsonData);

    // The text form of every record received with the code ACode, oldest first.
    std::vector<std::string> Texts(const std::string &ACode) const;
    // The member AName of every record received with the code ACode, oldest first.
    std::vector<std::string> Values(const std::string &ACode, const std::string &AName) const;

private:
    void Record(TJsonData &AJsonData);

    std::vector<TJsonData> FMessages;
};
