#include "web/fmEditor.h"

#include <QEvent>

#include "board/Serial.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "skin/FileChooser.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "support/ZunaLibBase.h"
#include "web/UploadName.h"
#include "web/frWeb.h"

namespace {

const char *const EditorTag = "editor";

void TellUploadProblem(TUploadName::TProblem AProblem, const std::string &AName)
{
    switch (AProblem) {
    case TUploadName::TProblem::Empty:
        TfmSkinnedWeb::TellUser("UploadNameEmpty");
        break;
    case TUploadName::TProblem::BadCharacters:
        TfmSkinnedWeb::TellUser("UploadNameInvalid", AName);
        break;
    case TUploadName::TProblem::LibraryFile:
        TfmSkinnedWeb::TellUser("UploadNameReserved", AName);
        break;
    case TUploadName::TProblem::None:
        break;
    }
}

} // namespace

TfmEditor::TfmEditor() : TfmSkinnedWeb("fmEditor", "Editor", {DesignWidth, DesignHeight})
{
    frWeb().SetHideScrollBar(true);
    // The page's title carries the file name and the mark of unsaved changes.
    SetFollowsPageTitle(true);
}

void TfmEditor::rp_ShowEditor(TJsonData &)
{
    FFilename = TNamedShareMemory::Read("editor.filename");
    ShowPage(GetCommonPath() + "edit.html?language=" + GetLanguage("English"));
}

void TfmEditor::rp_OpenFile(TJsonData &AJsonData)
{
    if (AJsonData.Values("Tag") == EditorTag)
        OpenSharedFile(EditorTag, AJsonData.Values("Handler"), Filter, DefaultExt);
}

void TfmEditor::rp_SaveFile(TJsonData &AJsonData)
{
    if (AJsonData.Values("Tag") == EditorTag)
        SaveSharedFile(EditorTag, Filter, DefaultExt);
}

void TfmEditor::rp_UploadEditor(TJsonData &)
{
    do_UploadEditor();
}

void TfmEditor::do_UploadEditor()
{
    if (!TSerial::Obj().Connected()) {
        TfmSkinnedWeb::TellUser("BoardNotConnected");
        return;
    }
    // The box offers the name the program has now (the page wrote it before asking).
    const auto Answer = TFileChooser::InputText(this, GetLanguageString("EnterFilename"), GetLanguageString("Filename"),
                                                TNamedShareMemory::Read("editor.filename"));
    if (!Answer)
        return;
    FFilename = Trim(*Answer);
    const std::string Name = TUploadName::FromAnswer(FFilename);
    const TUploadName::TProblem Problem = TUploadName::Check(Name);
    if (Problem != TUploadName::TProblem::None) {
        TellUploadProblem(Problem, Name);
        return;
    }
    TSerial::Obj().SaveToFile(Name, TNamedShareMemory::Read("editor.text"), true);
    FUploading = Name;
    TellPage("file_uploaded", Name);
}

void TfmEditor::rp_OpenBoardFile(TJsonData &)
{
    if (!TSerial::Obj().Connected()) {
        TfmSkinnedWeb::TellUser("BoardNotConnected");
        return;
    }
    const auto Answer =
        TFileChooser::InputText(this, GetLanguageString("EnterBoardFilename"), GetLanguageString("Filename"), "");
    const std::string Name = Answer ? Trim(*Answer) : std::string();
    if (Name.empty())
        return;
    // The terminal asks the board; the file comes back to this window as a viewed file does.
    TJsonData View;
    View.SetValues("Code", "View");
    View.SetValues("Filename", Name);
    TCore::Obj().View().AsyncBroadcast(View.Text());
    TellPage("file_requested", Name);
}

// Only this editor's own save clears its unsaved mark.
void TfmEditor::rp_BoardFileSaved(TJsonData &AJsonData)
{
    if (FUploading.empty() || AJsonData.Values("Filename") != FUploading)
        return;
    FUploading.clear();
    TellPage("file_stored", AJsonData.Values("Filename"));
}

void TfmEditor::rp_PortOpened(TJsonData &)
{
    do_TellBoardState();
}

void TfmEditor::rp_PortClosed(TJsonData &)
{
    do_TellBoardState();
}

// Every program sent to the board, from any window, is told to the page, so that it knows
// whether the next board error ends its own program.
void TfmEditor::rp_RunCode(TJsonData &)
{
    TellPage("board_sent", "");
}

void TfmEditor::rp_RunText(TJsonData &)
{
    TellPage("board_sent", "");
}

void TfmEditor::rp_RunLines(TJsonData &)
{
    TellPage("board_sent", "");
}

void TfmEditor::rp_Input(TJsonData &)
{
    TellPage("board_sent", "");
}

void TfmEditor::rp_BoardError(TJsonData &AJsonData)
{
    TellPage("board_error", AJsonData.ExactText());
}

void TfmEditor::PageReady()
{
    do_TellBoardState();
}

void TfmEditor::do_TellBoardState()
{
    TellPage("board_state", TSerial::Obj().Connected() ? "connected" : "none");
}

void TfmEditor::FormClose()
{
    frWeb().RunJS("save_text()");
}

// Another window may have made the editor stay on top; once the student works in it, it stacks
// like any other window again.
void TfmEditor::changeEvent(QEvent *AEvent)
{
    TfmSkinnedWeb::changeEvent(AEvent);
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow()
        && windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
}
