/*
 * Shows the drawing editor page from the program folder and moves drawings between it and the
 * computer through the file helpers of the skinned window.
 */
#include "web/fmSVG.h"

#include "core/Disk.h"
#include "core/Globals.h"
#include "web/frWeb.h"

namespace {

const char *const SvgTag = "svg";

} // namespace

TfmSVG::TfmSVG() : TfmSkinnedWeb("fmSVG", "Vertor Image Editor", {816, 639})
{
    frWeb().SetHideScrollBar(true);
}

void TfmSVG::rp_ShowImageEditor(TJsonData &)
{
    ShowPage(GetExecPath() + "ImageEditor/index.html?language=" + GetLanguage("English"));
}

void TfmSVG::rp_OpenFile(TJsonData &AJsonData)
{
    // Only requests tagged "svg" are handled here; the editor answers those tagged "editor".
    if (AJsonData.Values("Tag") == SvgTag)
        OpenSharedFile(SvgTag, AJsonData.Values("Handler"), Filter, DefaultExt);
}

void TfmSVG::rp_SaveFile(TJsonData &AJsonData)
{
    if (AJsonData.Values("Tag") == SvgTag)
        SaveSharedFile(SvgTag, Filter, DefaultExt);
}
