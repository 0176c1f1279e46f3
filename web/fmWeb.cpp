/*
 * rp_ShowWeb titles the window and loads the given address, kept as home; FormClose has the page
 * run save_text().
 */
#include "web/fmWeb.h"

#include "web/frWeb.h"

TfmWeb::TfmWeb() : TfmSkinnedWeb("fmWeb", "VemtoCode", {DesignWidth, DesignHeight})
{
    SetFollowsPageTitle(true);
}

void TfmWeb::rp_ShowWeb(TJsonData &AJsonData)
{
    SetTitle(AJsonData.Values("Title"));
    FHome = AJsonData.Values("URL");
    ShowPage(FHome);
}

void TfmWeb::FormClose()
{
    frWeb().RunJS("save_text()");
}
