#pragma once

#include <string>

#include "web/fmSkinnedWeb.h"

// The code editor window: shows the common folder's editor page with the program handed over in
// the shared texts "editor.filename" and "editor.text", opens files from the computer for the
// pages and from the board, saves the editor's text on the computer and stores it on the board
// under a name the student types.
class TfmEditor : public TfmSkinnedWeb
{
    Q_OBJECT

public:
    static constexpr const char *Filter = "Python|*.py|Text|*.txt|All|*.*";
    static constexpr const char *DefaultExt = ".py";

    TfmEditor();

    // The name of the program last shown or stored on the board.
    const std::string &Filename() const { return FFilename; }

    Q_INVOKABLE void rp_ShowEditor(TJsonData &AJsonData);
    Q_INVOKABLE void rp_OpenFile(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SaveFile(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UploadEditor(TJsonData &AJsonData);
    // Asks for the name of a file of the board and has it viewed, which shows it here.
    Q_INVOKABLE void rp_OpenBoardFile(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_RunCode(TJsonData &AJsonData);
    Q_INVOKABLE void rp_RunText(TJsonData &AJsonData);
    Q_INVOKABLE void rp_RunLines(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Input(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardError(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardFileSaved(TJsonData &AJsonData);

protected:
    void FormClose() override;
    void PageReady() override;
    void changeEvent(QEvent *AEvent) override;

private:
    void do_UploadEditor();
    // Tells the page whether a board is connected, so that it can say so before sending.
    void do_TellBoardState();

    std::string FFilename;
    // The name this editor is saving to the board under, until the board has it.
    std::string FUploading;
};
