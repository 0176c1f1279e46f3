/*
 * Tests TFileChooser's static calls: how a pipe-separated filter becomes Qt's name-filter text,
 * the answerer hook that lets a test script answers and records each request, and the real
 * QFileDialog and QInputDialog shown when no answerer is set. The dialog calls block in a modal
 * loop until the dialog closes, so WhenOpen must be called first. It arms a timer that finds the
 * dialog from inside that loop and acts on it as a user would. Non-ASCII names check that file
 * names and typed text come back unchanged.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "common/ChooserAnswers.h"
#include "skin/FileChooser.h"

namespace {

// Acts on the dialog once it is open and waiting for the user, as a person would. A dialog the
// action left open fails the test and is closed, so that the test ends.
template <typename TDialog>
void WhenOpen(std::function<void(TDialog &)> AAct)
{
    // The timer is created on the heap and started before the blocking call; polling every 10 ms,
    // it ignores any modal widget that is not a TDialog and deletes itself once it finds one.
    auto *Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, AAct] {
        auto *Dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
        if (!Dialog)
            return;
        Poll->stop();
        Poll->deleteLater();
        AAct(*Dialog);
        // With the dialog as context object, Qt drops this guard if the dialog is destroyed before
        // the two seconds pass.
        QTimer::singleShot(2000, Dialog, [Dialog] {
            ADD_FAILURE() << "the dialog is still open";
            Dialog->reject();
        });
    });
    Poll->start(10);
}

void Touch(const QString &AFileName)
{
    QFile File(AFileName);
    // Opening for writing creates an empty file; the ASSERT only leaves this helper if it fails.
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
}

} // namespace

// Each "label|patterns" pair becomes "label (patterns)", pairs are joined by ";;", semicolons
// between patterns become spaces, an empty pattern becomes "*", and an empty filter stays empty.
TEST(FileChooser, FilterBecomesQtFilter)
{
    const struct {
        const char *Filter;
        const char *Expected;
    } Cases[] = {
        {"Python|*.py|Text|*.txt|All|*.*", "Python (*.py);;Text (*.txt);;All (*.*)"},
        {"SVG|*.svg|All|*.*", "SVG (*.svg);;All (*.*)"},
        {"Pictures|*.png;*.jpg", "Pictures (*.png *.jpg)"},
        {"Anything|", "Anything (*)"},
        {"", ""},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(TFileChooser::QtFilter(Case.Filter), Case.Expected) << Case.Filter;
}

TEST(FileChooser, InstalledAnswererAnswersAndIsReplacedInTurn)
{
    {
        // Answers are handed out one per call in the order given: Answer gives its text, Cancel
        // gives nullopt, and a call after they run out also gives nullopt.
        TChooserAnswers Answers;
        Answers.Answer("/tmp/a.py");
        Answers.Cancel();
        Answers.Answer("보드.py");
        EXPECT_EQ(TFileChooser::OpenFileName(nullptr, "Python|*.py", ".py"), "/tmp/a.py");
        EXPECT_EQ(TFileChooser::SaveFileName(nullptr, "SVG|*.svg", ".svg"), std::nullopt);
        EXPECT_EQ(TFileChooser::InputText(nullptr, "제목", "이름", "x"), "보드.py");
        EXPECT_EQ(TFileChooser::InputText(nullptr, "c", "p", ""), std::nullopt) << "nothing left is a cancel";

        // The last call, made after the answers ran out, is still recorded, which makes four
        // requests.
        ASSERT_EQ(Answers.Requests().size(), 4u);
        EXPECT_EQ(Answers.Requests()[0].Kind, TFileChooser::TKind::Open);
        EXPECT_EQ(Answers.Requests()[0].Filter, "Python|*.py");
        EXPECT_EQ(Answers.Requests()[1].Kind, TFileChooser::TKind::Save);
        EXPECT_EQ(Answers.Requests()[1].DefaultExt, ".svg");
        EXPECT_EQ(Answers.Requests()[2].Kind, TFileChooser::TKind::Text);
        EXPECT_EQ(Answers.Requests()[2].Caption, "제목");
        EXPECT_EQ(Answers.Requests()[2].Prompt, "이름");
        EXPECT_EQ(Answers.Requests()[2].Text, "x");
    }
    // With the test's answerer gone the standard dialogs are back.
    const TFileChooser::TAnswerer Current = TFileChooser::SetAnswerer({});
    EXPECT_FALSE(Current);
}

// The dialog opens in save mode with the Python filter and offers blink.py; a name typed without
// an extension in a temporary folder comes back with ".py" added.
TEST(FileChooser, SaveDialogOffersTheNameAndAddsTheDefaultExtension)
{
    QTemporaryDir Folder;
    WhenOpen<QFileDialog>([&](QFileDialog &ADialog) {
        EXPECT_EQ(ADialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(ADialog.nameFilters().contains("Python (*.py)"));
        ASSERT_FALSE(ADialog.selectedFiles().isEmpty());
        EXPECT_TRUE(ADialog.selectedFiles().first().endsWith("/blink.py")) << "the name offered";
        ADialog.setDirectory(Folder.path());
        ADialog.selectFile("내 프로그램");
        // The cast reaches the public QDialog::accept, and because accept is virtual the file
        // dialog's own override still runs.
        static_cast<QDialog &>(ADialog).accept();
    });
    const auto Chosen = TFileChooser::SaveFileName(nullptr, "Python|*.py|All|*.*", ".py", "blink.py");
    ASSERT_TRUE(Chosen);
    EXPECT_EQ(QString::fromStdString(*Chosen), QDir(Folder.path()).filePath("내 프로그램.py"));
}

TEST(FileChooser, OpenDialogAnswersTheFileAndTheNextStartsInItsFolder)
{
    QTemporaryDir Folder;
    const QString File = QDir(Folder.path()).filePath("내 파일 (1).py");
    Touch(File);
    WhenOpen<QFileDialog>([&](QFileDialog &ADialog) {
        // The open dialog must only accept a file that exists, so Touch creates it first.
        EXPECT_EQ(ADialog.fileMode(), QFileDialog::ExistingFile);
        ADialog.setDirectory(Folder.path());
        // Typed as a person types it: the list of the folder fills in the background.
        auto *Name = ADialog.findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(Name, nullptr);
        Name->setText(File);
        static_cast<QDialog &>(ADialog).accept();
    });
    EXPECT_EQ(TFileChooser::OpenFileName(nullptr, "Python|*.py", ".py"), File.toStdString());

    QString StartedIn;
    // The second dialog is rejected at once; only the folder it opened in is kept.
    WhenOpen<QFileDialog>([&](QFileDialog &ADialog) {
        StartedIn = ADialog.directory().absolutePath();
        ADialog.reject();
    });
    EXPECT_EQ(TFileChooser::OpenFileName(nullptr, "Python|*.py", ".py"), std::nullopt);
    // The folder of the file chosen by the first call is where the next open starts.
    EXPECT_EQ(StartedIn, QDir(Folder.path()).absolutePath());
}

// Accepted text comes back exactly as typed, spaces included, while a rejected box gives nullopt
// even when text was typed.
TEST(FileChooser, InputBoxAnswersTheTypedTextOrNothingWhenCancelled)
{
    WhenOpen<QInputDialog>([](QInputDialog &ABox) {
        EXPECT_EQ(ABox.windowTitle(), "파일 이름을 입력하세요.");
        EXPECT_EQ(ABox.labelText(), "파일 이름");
        ABox.setTextValue("  blink.py ");
        ABox.accept();
    });
    EXPECT_EQ(TFileChooser::InputText(nullptr, "파일 이름을 입력하세요.", "파일 이름", ""), "  blink.py ");

    WhenOpen<QInputDialog>([](QInputDialog &ABox) {
        ABox.setTextValue("typed but cancelled");
        ABox.reject();
    });
    EXPECT_EQ(TFileChooser::InputText(nullptr, "c", "p", ""), std::nullopt);
}

TEST(FileChooser, DialogsStartAtHomeWhenThereIsNoDocumentsFolder)
{
    QTemporaryDir Home;
    const QByteArray OldHome = qgetenv("HOME");
    // HOME points at an empty temporary folder, so it has no Documents folder.
    qputenv("HOME", Home.path().toUtf8());
    QString StartedIn;
    QString OfferedName;
    WhenOpen<QFileDialog>([&](QFileDialog &ADialog) {
        StartedIn = ADialog.directory().absolutePath();
        OfferedName = ADialog.selectedFiles().value(0);
        ADialog.reject();
    });
    TFileChooser::SaveFileName(nullptr, "SVG|*.svg", ".svg");
    // HOME is restored straight after the call, before any check, so later tests see the original
    // value.
    qputenv("HOME", OldHome);
    EXPECT_EQ(StartedIn, QDir(Home.path()).absolutePath());
    // Neither the start folder nor the offered name may fall back to a Documents path.
    EXPECT_FALSE(OfferedName.endsWith("Documents")) << OfferedName.toStdString();
}
