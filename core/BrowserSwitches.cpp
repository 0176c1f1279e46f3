#include "core/BrowserSwitches.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "support/DebugTools.h"

namespace {

constexpr const char *SwitchesVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
// WebTransport opens QUIC connections that no request interceptor ever sees.
constexpr const char *BlinkFeaturesSwitch = "--disable-blink-features=";
constexpr const char *DisabledBlinkFeature = "WebTransport";
// WebRTC's connectivity checks go out as datagrams straight from the browser's network layer;
// this policy leaves WebRTC without any UDP socket. Its TCP candidates are taken away from pages
// by the script that removes WebRTC from every frame.
constexpr const char *WebRtcPolicySwitch = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";

} // namespace

std::string WithRestrictingSwitches(const std::string &ASwitches)
{
    QStringList Switches = QString::fromStdString(ASwitches).split(' ', Qt::SkipEmptyParts);
    bool FeaturesMerged = false;
    for (QString &Switch : Switches) {
        if (!Switch.startsWith(BlinkFeaturesSwitch))
            continue;
        QStringList Features =
            Switch.mid(QString::fromLatin1(BlinkFeaturesSwitch).size()).split(',', Qt::SkipEmptyParts);
        if (!Features.contains(DisabledBlinkFeature))
            Features << DisabledBlinkFeature;
        Switch = BlinkFeaturesSwitch + Features.join(',');
        FeaturesMerged = true;
    }
    if (!FeaturesMerged)
        Switches << QString(BlinkFeaturesSwitch) + DisabledBlinkFeature;
    Switches.removeIf([](const QString &ASwitch) { return ASwitch.startsWith("--force-webrtc-ip-handling-policy"); });
    Switches << WebRtcPolicySwitch;
    return Switches.join(' ').toStdString();
}

void RestrictBrowserNetwork()
{
    const std::string Switches = WithRestrictingSwitches(qgetenv(SwitchesVariable).toStdString());
    if (qgetenv(SwitchesVariable).toStdString() == Switches)
        return;
    qputenv(SwitchesVariable, QByteArray::fromStdString(Switches));
    DebugOutput("RestrictBrowserNetwork - " + Switches);
}
