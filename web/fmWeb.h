#pragma once

#include <string>

#include "web/fmSkinnedWeb.h"

// The general web window: shows the pages that others open as pop-ups, titled with the pop-up's
// name at first and with the page's own title from then on.
class TfmWeb : public TfmSkinnedWeb
{
    Q_OBJECT

public:
    TfmWeb();

    const std::string &Home() const { return FHome; }

    Q_INVOKABLE void rp_ShowWeb(TJsonData &AJsonData);

protected:
    void FormClose() override;

private:
    std::string FHome;
};
