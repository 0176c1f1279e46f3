#include "skin/ApplyLanguage.h"

#include "core/Disk.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <vector>

namespace {

// Property names of the language files (the names of the original component kinds) mapped to
// the Qt property of each kind; any other name is tried as a Qt property as it stands.
const char *QtPropertyName(const QObject &AComponent, const std::string &AProperty)
{
    const auto *Widget = qobject_cast<const QWidget *>(&AComponent);
    if (SameText(AProperty, "Caption")) {
        if (qobject_cast<const QGroupBox *>(&AComponent) || qobject_cast<const QMenu *>(&AComponent))
            return "title";
        if (AComponent.metaObject()->indexOfProperty("caption") >= 0)
            return "caption";
        if (qobject_cast<const QAbstractButton *>(&AComponent) || qobject_cast<const QLabel *>(&AComponent)
            || qobject_cast<const QAction *>(&AComponent))
            return "text";
        if (Widget && Widget->isWindow())
            return "windowTitle";
        return nullptr;
    }
    if (SameText(AProperty, "Text")) {
        if (qobject_cast<const QPlainTextEdit *>(&AComponent) || qobject_cast<const QTextEdit *>(&AComponent))
            return "plainText";
        return "text";
    }
    if (SameText(AProperty, "Hint"))
        return Widget || qobject_cast<const QAction *>(&AComponent) ? "toolTip" : nullptr;
    return AProperty.c_str();
}

// Sets the property only when the component has it as a writable string property.
void SetTextProperty(QObject &AComponent, const std::string &AProperty, const std::string &AValue)
{
    const char *Name = QtPropertyName(AComponent, AProperty);
    if (!Name)
        return;
    const QMetaObject *Meta = AComponent.metaObject();
    const int Index = Meta->indexOfProperty(Name);
    if (Index < 0)
        return;
    QMetaProperty Property = Meta->property(Index);
    if (Property.isWritable() && Property.metaType().id() == QMetaType::QString)
        Property.write(&AComponent, QString::fromStdString(AValue));
}

QObject *FindComponent(QObject &AOwner, const std::string &AName)
{
    for (QObject *Child : AOwner.findChildren<QObject *>())
        if (SameText(Child->objectName().toStdString(), AName))
            return Child;
    return nullptr;
}

// Sets AOwner's components from the section of AFile named after AOwner's class.
void ApplySection(QObject &AOwner, const std::string &AFile)
{
    std::vector<std::string> Lines;
    IniSection(AFile, AOwner.metaObject()->className(), Lines);
    for (const std::string &Line : Lines) {
        const std::string Name = TextUntil(Line, "=");
        if (Name.find('.') == std::string::npos)
            continue;
        QObject *Component = FindComponent(AOwner, TextBeforeLast(Name, "."));
        if (Component)
            SetTextProperty(*Component, TextAfterFirst(Name, "."), TextAfterFirst(Line, "="));
    }
}

} // namespace

void ApplyLanguage(QObject &AOwner, const std::string &AOrigin, const std::string &ALanguage)
{
    DebugOutput(AOrigin + ".set_language - " + ALanguage);
    const std::string EnglishFile = GetLanguageFile("English");
    const std::string OwnFile = GetLanguageFile(ALanguage);
    // English first: what the language leaves out then reads in English, not as designed.
    ApplySection(AOwner, EnglishFile);
    if (OwnFile != EnglishFile)
        ApplySection(AOwner, OwnFile);
}
