/*
 * Checks how interface texts are read from <Language>.ini in the program folder, with English.ini
 * beneath whatever a language leaves out or leaves empty. LoadLanguageStrings fills the table
 * GetLanguageString reads for the language SetCountry chose, while GetLanguageStringOf reads a
 * named language's file on each call. Frames and forms apply their class's section,
 * "component.Property=value", to child widgets found by object name, through set_language or on
 * the hub's ViewIsReady and SetCountry messages. Qt's own dialog words follow the loaded language
 * too.
 */
#include "SettingsFixture.h"

#include "common/DebugCapture.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "skin/MultiLanguageForm.h"
#include "skin/MultiLanguageFrame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// A panel with a button, a label and an edit inside a nested container, as panels are built.
class TfrSample : public TMultiLanguageFrame
{
    Q_OBJECT

public:
    // The widgets sit in an unnamed inner container, so applying a language must reach children of
    // children; their object names are what the ini keys match.
    TfrSample()
    {
        auto *Inner = new QWidget(this);
        auto *Layout = new QVBoxLayout(Inner);
        btOK = new QPushButton("before", Inner);
        btOK->setObjectName("btOK");
        lbTitle = new QLabel("before", Inner);
        lbTitle->setObjectName("lbTitle");
        edName = new QLineEdit("before", Inner);
        edName->setObjectName("edName");
        Layout->addWidget(btOK);
        Layout->addWidget(lbTitle);
        Layout->addWidget(edName);
    }

    QPushButton *btOK;
    QLabel *lbTitle;
    QLineEdit *edName;
};

// A window with one button.
class TfmSample : public TMultiLanguageForm
{
    Q_OBJECT

public:
    TfmSample()
    {
        btGo = new QPushButton("before", this);
        btGo->setObjectName("btGo");
    }

    QPushButton *btGo;
};

using TMultiLanguageTest = TSettingsFixture;

TEST_F(TMultiLanguageTest, ALanguageWithoutItsFileReadsEnglish)
{
    // Only English.ini is copied into the program folder, so Korean falls back to it entirely;
    // keys ignore case ("BACKWARD"), multi-line texts come back with CRLF breaks, and an unknown
    // key gives "".
    WriteProgramFile("English.ini", LoadFileAsUTF8(std::string(VEMTO_SOURCE_DIR) + "/content/English.ini"));
    SetCountry("Korea", "Korean");
    LoadLanguageStrings();
    const std::pair<std::string, std::string> Cases[] = {
        {"MainIsRunning", "\"main.py\" is running. To stop it, press Stop or Ctrl+C in the terminal."},
        {"Refresh", "Refresh"},
        {"BACKWARD", "Back"},
        {"MismatchUserLevel", "The user level does not match.\r\nPlease use the student version."},
        {"else", "else"},
        {"FormatWarning", "Formatting deletes the data on the board.\r\nDo you want to format anyway?"},
        {"Logout", "You have been logged out."},
        {"Disconnected", "The connection to the Vemto board was lost."},
        {"Filename", "File name"},
        {"EnterFilename", "Enter the file name."},
        {"NoSuchKey", ""},
    };
    for (const auto &[Key, Expected] : Cases)
        EXPECT_EQ(GetLanguageString(Key), Expected) << Key;
}

// Without any language file no text is left.
TEST_F(TMultiLanguageTest, WithoutAnyLanguageFileNoTextIsLeft)
{
    SetCountry("Korea", "Korean");
    LoadLanguageStrings();
    EXPECT_EQ(GetLanguageString("Logout"), "");
    EXPECT_EQ(GetLanguageStringOf("Korean", "Logout"), "");
}

// The buttons of Qt's message boxes and dialogs speak the interface language.
TEST_F(TMultiLanguageTest, QtsOwnWordsFollowTheLanguage)
{
    // Korean comes twice so the words are shown switching back after English, and "Select" gives
    // Qt's English words.
    const struct {
        const char *Language;
        QString Cancel;
    } Cases[] = {{"Korean", QStringLiteral("취소")},
                 {"English", QStringLiteral("Cancel")},
                 {"Korean", QStringLiteral("취소")},
                 {"Select", QStringLiteral("Cancel")}};
    for (const auto &Case : Cases) {
        SetCountry("Korea", Case.Language);
        LoadLanguageStrings();
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), Case.Cancel) << Case.Language;
    }
}

TEST_F(TMultiLanguageTest, TheCurrentLanguagesStringsComeBeforeEnglish)
{
    WriteProgramFile("English.ini", "[Strings]\nLogout=Signed out\nRefresh=Refresh\nelse=else\n");
    // Klingon differs from English in section case, key case and line endings; its empty Refresh
    // and its else key, which sits in another section, both leave English in place, and only the
    // first "=" splits key from value.
    WriteProgramFile("Klingon.ini", "[strings]\r\nlogout=Qapla\r\nTwo=a\\nb\\n\r\n"
                                    "Refresh=\r\nEq=x=y\r\n[Other]\r\nelse=no\r\n");
    SetCountry("Korea", "Klingon");
    LoadLanguageStrings();
    const std::pair<std::string, std::string> Cases[] = {
        {"Logout", "Qapla"}, {"two", "a\r\nb\r\n"}, {"Refresh", "Refresh"}, {"eq", "x=y"}, {"else", "else"}};
    for (const auto &[Key, Expected] : Cases)
        EXPECT_EQ(GetLanguageString(Key), Expected) << Key;
    SetCountry("Korea", "Vulcan");
    LoadLanguageStrings();
    EXPECT_EQ(GetLanguageString("Logout"), "Signed out");
}

// A window that follows the language a message names reads that language's file, with English
// beneath it, whatever the table holds.
TEST_F(TMultiLanguageTest, AGivenLanguagesStringComesFromItsFile)
{
    WriteProgramFile("English.ini", "[Strings]\nLogout=Signed out\nRefresh=Refresh\nTwo=a\\nb\n");
    WriteProgramFile("Korean.ini", "[Strings]\nLogout=로그아웃\nRefresh=\n");
    // The loaded language is English, so Korean answers can only come from Korean.ini read per
    // call, and the last check shows those reads leave the table as it was.
    SetCountry("Korea", "English");
    LoadLanguageStrings();
    const struct {
        const char *Language;
        const char *Key;
        const char *Expected;
    } Cases[] = {{"Korean", "logout", "로그아웃"},
                 {"Korean", "Refresh", "Refresh"},
                 {"Korean", "Two", "a\r\nb"},
                 {"Thai", "Logout", "Signed out"},
                 {"Korean", "NoSuchKey", ""}};
    for (const auto &Case : Cases)
        EXPECT_EQ(GetLanguageStringOf(Case.Language, Case.Key), Case.Expected) << Case.Language << " " << Case.Key;
    EXPECT_EQ(GetLanguageString("Logout"), "Signed out");
}

TEST_F(TMultiLanguageTest, ShippedLanguageFilesHoldEveryKey)
{
    // ReadIniStr's default of "" makes a missing key and an empty one fail alike, and "backward"
    // shows the key matched without case.
    const char *Keys[] = {"MainIsRunning", "Refresh", "backward",     "MismatchUserLevel", "else",
                          "FormatWarning", "Logout",  "Disconnected", "Filename",          "EnterFilename"};
    for (const char *Language : {"English", "Korean"}) {
        const std::string File = std::string(VEMTO_SOURCE_DIR) + "/content/" + Language + ".ini";
        WriteProgramFile(std::string(Language) + ".ini", LoadFileAsUTF8(File));
        for (const char *Key : Keys)
            EXPECT_NE(ReadIniStr(File, "Strings", Key, ""), "") << Language << " " << Key;
    }
    // Each language reads its own file; a language without one reads English.ini.
    for (const char *Key : Keys) {
        // Korean must differ from English, so an untranslated copy fails, and "None", having no
        // file, must equal English.
        SetCountry("Korea", "English");
        LoadLanguageStrings();
        const std::string English = GetLanguageString(Key);
        SetCountry("Korea", "Korean");
        LoadLanguageStrings();
        EXPECT_EQ(GetLanguageString(Key), GetLanguageStringOf("Korean", Key)) << Key;
        EXPECT_NE(GetLanguageString(Key), English) << Key;
        SetCountry("Korea", "None");
        LoadLanguageStrings();
        EXPECT_EQ(GetLanguageString(Key), English) << Key;
    }
}

TEST_F(TMultiLanguageTest, LanguageFileFallsBackToEnglish)
{
    WriteProgramFile("Korean.ini", "[Strings]\n");
    // The English.ini path comes back although that file was never written here, so the name does
    // not prove the file exists.
    EXPECT_EQ(GetLanguageFile("Korean"), ProgramDir() + "Korean.ini");
    EXPECT_EQ(GetLanguageFile("Thai"), ProgramDir() + "English.ini");
}

TEST_F(TMultiLanguageTest, SetLanguageAppliesTheClassSectionToOwnedComponents)
{
    // Section and component names ignore case; Caption sets text, Hint the tooltip, Text an edit's
    // contents. Unknown components or properties, keys without a dot and longer dotted paths are
    // skipped, so edName stays enabled and lbTitle keeps "Title = here" though the "inner." line
    // comes later.
    WriteProgramFile("English.ini", "[tfrsample]\n"
                                    "btok.Caption=OK\n"
                                    "lbTitle.Caption=Title = here\n"
                                    "edName.Text=typed\n"
                                    "btOK.Hint=Press it\n"
                                    "btMissing.Caption=ignored\n"
                                    "lbTitle.Color=red\n"
                                    "edName.enabled=false\n"
                                    "noDot=1\n"
                                    "inner.lbTitle.Caption=never\n"
                                    "[TfmSample]\n"
                                    "btGo.Caption=Go\n");
    TDebugCapture Capture;
    TfrSample Panel;
    // Thai has no file, so English.ini is read; the log names the class the call went through.
    Panel.set_language("Thai");
    EXPECT_EQ(Panel.btOK->text(), "OK");
    EXPECT_EQ(Panel.btOK->toolTip(), "Press it");
    EXPECT_EQ(Panel.lbTitle->text(), "Title = here");
    EXPECT_EQ(Panel.edName->text(), "typed");
    EXPECT_TRUE(Panel.edName->isEnabled());
    EXPECT_TRUE(Capture.Contains("[Zuna] TMultiLanguageFrame.set_language - Thai"));

    TfmSample Window;
    Window.set_language("English");
    EXPECT_EQ(Window.btGo->text(), "Go");
    EXPECT_TRUE(Capture.Contains("[Zuna] TMultiLanguageForm.set_language - English"));
}

// What the language's section leaves out reads in English, not as the component was made.
TEST_F(TMultiLanguageTest, ComponentsTheLanguageLeavesOutTakeEnglish)
{
    // Korean.ini names only btOK, so lbTitle takes English's text and edName, in neither file,
    // keeps its constructor text.
    WriteProgramFile("English.ini", "[TfrSample]\nbtOK.Caption=OK\nlbTitle.Caption=Title\n");
    WriteProgramFile("Korean.ini", "[TfrSample]\nbtOK.Caption=확인\n");
    TfrSample Panel;
    Panel.set_language("Korean");
    EXPECT_EQ(Panel.btOK->text(), "확인");
    EXPECT_EQ(Panel.lbTitle->text(), "Title");
    EXPECT_EQ(Panel.edName->text(), "before");
}

TEST_F(TMultiLanguageTest, HubMessagesApplyTheLanguage)
{
    WriteProgramFile("English.ini", "[TfrSample]\nbtOK.Caption=OK\n");
    WriteProgramFile("Korean.ini", "[TfrSample]\nbtOK.Caption=확인\n");
    SetCountry("Korea", "Korean");
    TfrSample Panel;
    // The broadcast is handled asynchronously, so checks poll; ViewIsReady applies the language
    // already set, and SetCountry with a language lacking a file brings English back.
    TCore::Obj().View().AsyncBroadcast(R"({"Code":"ViewIsReady"})");
    EXPECT_TRUE(WaitUntil([&] { return Panel.btOK->text() == "확인"; }));
    TCore::Obj().View().AsyncBroadcast(R"({"Code":"SetCountry","Country":"Mars","Language":"Martian"})");
    EXPECT_TRUE(WaitUntil([&] { return Panel.btOK->text() == "OK"; }));
}

TEST_F(TMultiLanguageTest, NothingChangesWithoutAnyLanguageFile)
{
    // Without any file set_language leaves every widget as constructed.
    TfrSample Panel;
    Panel.set_language("Martian");
    EXPECT_EQ(Panel.btOK->text(), "before");
    EXPECT_EQ(Panel.lbTitle->text(), "before");
}

#include "MultiLanguageTest.moc"
