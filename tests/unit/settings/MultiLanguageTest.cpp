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

TEST_F(TMultiLanguageTest, MissingFileGivesEveryBuiltInDefault)
{
    SetCountry("Korea", "Korean");
    LoadLanguageStrings();
    const std::pair<std::string, std::string> Cases[] = {
        {"MainIsRunning", "\"main.py\" 파일이 실행 중입니다. 멈추려면 멈추기를 누르거나 터미널에서 Ctrl+C를 누르세요."},
        {"Refresh", "새로고침"},
        {"BACKWARD", "뒤로 가기"},
        {"MismatchUserLevel", "사용자 래밸이 맞지 않습니다.\r\n학생용 버전을 사용하세요."},
        {"else", "아니면"},
        {"FormatWarning", "포멧을 하면 이전의 데이터가 삭제됩니다.\r\n그래도 포멧을 진행하시겠습니까?"},
        {"Logout", "시스템에서 로그아웃되었습니다."},
        {"Disconnected", "보드 연결이 끊어졌습니다."},
        {"Filename", "파일 이름"},
        {"EnterFilename", "파일 이름을 입력하세요."},
        {"NoSuchKey", ""},
    };
    for (const auto &[Key, Expected] : Cases)
        EXPECT_EQ(GetLanguageString(Key), Expected) << Key;
    EXPECT_EQ(GetLanguageString("Logout", "given"), "given");
}

// The buttons of Qt's message boxes and dialogs speak the interface language.
TEST_F(TMultiLanguageTest, QtsOwnWordsFollowTheLanguage)
{
    const struct {
        const char *Language;
        QString Cancel;
    } Cases[] = {{"Korean", QStringLiteral("취소")}, {"English", QStringLiteral("Cancel")}, {"Korean", QStringLiteral("취소")},
                 {"Select", QStringLiteral("Cancel")}};
    for (const auto &Case : Cases) {
        SetCountry("Korea", Case.Language);
        LoadLanguageStrings();
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), Case.Cancel) << Case.Language;
    }
}

TEST_F(TMultiLanguageTest, TheCurrentLanguagesStringsReplaceTheDefaults)
{
    WriteProgramFile("Klingon.ini", "[strings]\r\nlogout=Qapla\r\nTwo=a\\nb\\n\r\n"
                                    "Refresh=\r\nEq=x=y\r\n[Other]\r\nelse=no\r\n");
    SetCountry("Korea", "Klingon");
    LoadLanguageStrings();
    const std::pair<std::string, std::string> Cases[] = {
        {"Logout", "Qapla"}, {"two", "a\r\nb\r\n"}, {"Refresh", "새로고침"}, {"eq", "x=y"},
        {"else", "아니면"}};
    for (const auto &[Key, Expected] : Cases)
        EXPECT_EQ(GetLanguageString(Key), Expected) << Key;
    SetCountry("Korea", "Vulcan");
    LoadLanguageStrings();
    EXPECT_EQ(GetLanguageString("Logout"), "시스템에서 로그아웃되었습니다.");
}

TEST_F(TMultiLanguageTest, ShippedLanguageFilesHoldEveryKey)
{
    const char *Keys[] = {"MainIsRunning", "Refresh", "backward", "MismatchUserLevel", "else",
                          "FormatWarning", "Logout", "Disconnected", "Filename", "EnterFilename"};
    for (const char *Language : {"English", "Korean"}) {
        const std::string File = std::string(VEMTO_SOURCE_DIR) + "/content/" + Language + ".ini";
        for (const char *Key : Keys)
            EXPECT_NE(ReadIniStr(File, "Strings", Key, ""), "") << Language << " " << Key;
    }
    WriteProgramFile("Korean.ini", LoadFileAsUTF8(std::string(VEMTO_SOURCE_DIR) + "/content/Korean.ini"));
    SetCountry("Korea", "Korean");
    LoadLanguageStrings();
    for (const char *Key : Keys) {
        const std::string FromFile = GetLanguageString(Key);
        SetCountry("Korea", "None");
        LoadLanguageStrings();
        EXPECT_EQ(FromFile, GetLanguageString(Key)) << Key;
        SetCountry("Korea", "Korean");
        LoadLanguageStrings();
    }
}

TEST_F(TMultiLanguageTest, LanguageFileFallsBackToEnglish)
{
    WriteProgramFile("Korean.ini", "[Strings]\n");
    EXPECT_EQ(GetLanguageFile("Korean"), ProgramDir() + "Korean.ini");
    EXPECT_EQ(GetLanguageFile("Thai"), ProgramDir() + "English.ini");
}

TEST_F(TMultiLanguageTest, SetLanguageAppliesTheClassSectionToOwnedComponents)
{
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

TEST_F(TMultiLanguageTest, HubMessagesApplyTheLanguage)
{
    WriteProgramFile("English.ini", "[TfrSample]\nbtOK.Caption=OK\n");
    WriteProgramFile("Korean.ini", "[TfrSample]\nbtOK.Caption=확인\n");
    SetCountry("Korea", "Korean");
    TfrSample Panel;
    TCore::Obj().View().AsyncBroadcast(R"({"Code":"ViewIsReady"})");
    EXPECT_TRUE(WaitUntil([&] { return Panel.btOK->text() == "확인"; }));
    TCore::Obj().View().AsyncBroadcast(R"({"Code":"SetCountry","Country":"Mars","Language":"Martian"})");
    EXPECT_TRUE(WaitUntil([&] { return Panel.btOK->text() == "OK"; }));
}

TEST_F(TMultiLanguageTest, NothingChangesWithoutAnyLanguageFile)
{
    TfrSample Panel;
    Panel.set_language("Martian");
    EXPECT_EQ(Panel.btOK->text(), "before");
    EXPECT_EQ(Panel.lbTitle->text(), "before");
}

#include "MultiLanguageTest.moc"
