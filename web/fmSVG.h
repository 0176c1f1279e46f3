#pragma once

#include "web/fmSkinnedWeb.h"

// The vector image editor window: shows the drawing page of the program folder, saves the
// drawing the page hands over in the shared text "svg.text" as a file on the computer and opens
// a drawing from the computer for the page.
class TfmSVG : public TfmSkinnedWeb
{
    Q_OBJECT

public:
    static constexpr const char *Filter = "SVG|*.svg|All|*.*";
    static constexpr const char *DefaultExt = ".svg";

    TfmSVG();

    Q_INVOKABLE void rp_ShowImageEditor(TJsonData &AJsonData);
    Q_INVOKABLE void rp_OpenFile(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SaveFile(TJsonData &AJsonData);
};
