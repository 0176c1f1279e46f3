#pragma once

#include <QFrame>
#include <string>

#include "core/JsonData.h"

// Base of the language-aware panels: sets their components' texts from the language file
// when the language is chosen and when the interface is ready; registered with the hub.
class TMultiLanguageFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TMultiLanguageFrame(QWidget *AParent = nullptr);
    ~TMultiLanguageFrame() override;

    Q_INVOKABLE void rp_SetCountry(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ViewIsReady(TJsonData &AJsonData);

    void set_language(const std::string &ALanguage);
};
