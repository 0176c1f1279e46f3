#pragma once

#include <QWidget>
#include <string>

#include "core/JsonData.h"

// Base of the language-aware windows: sets their components' texts from the language file
// when the language is chosen and when the interface is ready; registered with the hub.
class TMultiLanguageForm : public QWidget
{
    Q_OBJECT

public:
    explicit TMultiLanguageForm(QWidget *AParent = nullptr, Qt::WindowFlags AFlags = {});
    ~TMultiLanguageForm() override;

    Q_INVOKABLE void rp_SetCountry(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ViewIsReady(TJsonData &AJsonData);

    void set_language(const std::string &ALanguage);
};
