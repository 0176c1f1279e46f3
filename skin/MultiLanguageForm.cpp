/*
 * Language-aware window base. Construction adds the window to TCore's view and destruction removes
 * it. Both rp_ handlers funnel into set_language, which calls ApplyLanguage on this widget with
 * the key "TMultiLanguageForm".
 */
#include "skin/MultiLanguageForm.h"

#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "skin/ApplyLanguage.h"

TMultiLanguageForm::TMultiLanguageForm(QWidget *AParent, Qt::WindowFlags AFlags) : QWidget(AParent, AFlags)
{
    TCore::Obj().View().Add(this);
}

TMultiLanguageForm::~TMultiLanguageForm()
{
    TCore::Obj().View().Remove(this);
}

void TMultiLanguageForm::rp_SetCountry(TJsonData &AJsonData)
{
    // The language comes from the message's "Language" value, whereas rp_ViewIsReady uses
    // GetLanguage.
    set_language(AJsonData.Values("Language"));
}

void TMultiLanguageForm::rp_ViewIsReady(TJsonData &)
{
    set_language(GetLanguage());
}

void TMultiLanguageForm::set_language(const std::string &ALanguage)
{
    ApplyLanguage(*this, "TMultiLanguageForm", ALanguage);
}
