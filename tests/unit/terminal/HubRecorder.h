#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "core/JsonData.h"

// Hub observer that records the messages the terminal sends or depends on.
class THubRecorder : public QObject {
  Q_OBJECT
public:
  THubRecorder();
  ~THubRecorder() override;

  Q_INVOKABLE void rp_LoadURL(TJsonData &AJsonData);
  Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData);
  Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);

  // The member AName of every record received with the code ACode, oldest first.
  std::vector<std::string> Values(const std::string &ACode, const std::string &AName) const;

private:
  std::vector<TJsonData> FMessages;
};
