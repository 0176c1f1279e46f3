/*
 * Language-aware panel base. Construction adds the frame to TCore's view and destruction removes
 * it. Both rp_ handlers lead to set_language, which calls ApplyLanguage on this frame with the key
 * "TMultiLanguageFrame".
 */
#include "skin/MultiLanguageFrame.h"

#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "skin/ApplyLanguage.h"

TMultiLanguageFrame::TMultiLanguageFrame(QWidget *AParent) : QFrame(AParent)
{
    TCore::Obj().View().Add(this);
}

TMultiLanguageFrame::~TMultiLanguageFrame()
{
    TCore::Obj().View().Remove(this);
}

void TMultiLanguageFrame::rp_SetCountry(TJsonData &AJsonData)
{
    set_language(AJsonData.Values("Language"));
}

void TMultiLanguageFrame::rp_ViewIsReady(TJsonData &)
{
    set_language(GetLanguage());
}

void TMultiLanguageFrame::set_language(const std::string &ALanguage)
{
    ApplyLanguage(*this, "TMultiLanguageFrame", ALanguage);
}
