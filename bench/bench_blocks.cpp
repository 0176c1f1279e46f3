#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "blocks/BlockBase.h"
#include "blocks/BlockCoding.h"
#include "blocks/BlockIcons.h"
#include "blocks/BlockScreen.h"
#include "blocks/Container.h"
#include "blocks/fmVemtoBlock.h"
#include "common/Wait.h"
#include "core/JsonData.h"
#include "web/frWeb.h"

namespace {

// One definition of each kind in turn, as a lesson's file holds them.
std::string DefinitionText(int ACount)
{
    std::string Result = "[\r\n";
    for (int Index = 0; Index < ACount; ++Index)
        Result += std::string(Index ? ",\r\n" : "") + R"j(  {"Type": )j" + std::to_string(Index % 5)
                  + R"j(, "Title": "블록 )j" + std::to_string(Index)
                  + R"j(", "Codes": "led.value(1)\ntime.sleep(0.5)"})j";
    return Result + "\r\n]\r\n";
}

// A canvas holding ACount blocks: a setup block with a nested program of a quarter of them, the
// rest loose in the columns a definition file gives, shown in a scroll box of AView.
class TBlockCanvas
{
public:
    TBlockCanvas(int ACount, QSize AView) : FIcons(TBlockIcons::Create(1))
    {
        FCanvas.SetImageList(&FIcons);
        FCanvas.BlockScreen().LoadFromText(DefinitionText(ACount - ACount / 4));
        TBlockBase *Setup = Add(nullptr, 0, "import time");
        Setup->SetX(1200);
        Setup->SetY(5);
        TBlockBase *Container = Setup;
        for (int Index = 1; Index < ACount / 4; ++Index) {
            TBlockBase *Block = Add(Container, Index % 5 == 4 ? 4 : 1, "x = " + std::to_string(Index));
            if (Index % 10 == 4)
                Container = Block;
        }
        FScrollBox.resize(AView);
        FScrollBox.setWidget(&FCanvas);
    }

    ~TBlockCanvas() { FScrollBox.takeWidget(); }

    TBlockCoding &Canvas() { return FCanvas; }

    // A paint of the canvas into the window's backing store, as the screen gets it: only the
    // part the scroll box shows.
    void Paint()
    {
        Show();
        FCanvas.repaint();
    }

    // The paints that what happened asked for, as the event loop does them.
    void PaintChanges()
    {
        Show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    void Mouse(QEvent::Type AType, QPoint APos, Qt::MouseButtons AHeld)
    {
        QMouseEvent Event(AType, QPointF(APos), QPointF(FCanvas.mapToGlobal(APos)),
                          AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, AHeld, Qt::NoModifier);
        QApplication::sendEvent(&FCanvas, &Event);
    }

private:
    void Show()
    {
        QWidget &Window = *FCanvas.window();
        if (Window.isVisible())
            return;
        Window.show();
        while (!Window.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    TBlockBase *Add(TBlockBase *AContainer, int AType, const std::string &ACode)
    {
        TJsonData Record;
        Record.SetIntegers("Type", AType);
        Record.SetValues("Title", ACode);
        Record.SetValues("Codes", ACode + (AType == 4 ? "\nwhile True:" : ""));
        TBlockBase *Block = FCanvas.CreateBlock(Record).release();
        if (!AContainer) {
            FCanvas.BlockScreen().Add(nullptr, Block);
            return Block;
        }
        auto &Container = dynamic_cast<TContainer &>(*AContainer);
        Container.Add(Container.Blocks().empty() ? &Container.TopHitArea() : Container.Blocks().back().get(), Block);
        return Block;
    }

    std::vector<QImage> FIcons;
    TBlockCoding FCanvas;
    QScrollArea FScrollBox;
};

// The block window's scroll box at 1024 by 768, and on a 1920 by 1080 screen.
constexpr QSize CWindowView(1008, 680);
constexpr QSize CLargeView(1904, 992);

std::string Label(TBlockCanvas &ACanvas, QSize AView)
{
    return std::to_string(AView.width()) + "x" + std::to_string(AView.height()) + " shown, device pixel ratio "
           + QString::number(ACanvas.Canvas().devicePixelRatioF()).toStdString();
}

// Painting the canvas as the block window shows it at 1024 by 768 and on a full HD screen.
void BM_BlockCanvasPaint(benchmark::State &AState)
{
    const QSize View = AState.range(1) ? CWindowView : CLargeView;
    TBlockCanvas Canvas(static_cast<int>(AState.range(0)), View);
    for (auto _ : AState)
        Canvas.Paint();
    AState.SetLabel(Label(Canvas, View));
}
BENCHMARK(BM_BlockCanvasPaint)->Args({200, 1})->Args({200, 0})->Unit(benchmark::kMillisecond);

// One step of a drag: the mouse moves, the drop target is looked up among all blocks, and what
// changed is painted again.
void BM_BlockDragStep(benchmark::State &AState)
{
    const QSize View = AState.range(1) ? CWindowView : CLargeView;
    TBlockCanvas Canvas(static_cast<int>(AState.range(0)), View);
    const QPoint Start(20, 15);
    Canvas.Mouse(QEvent::MouseMove, Start, Qt::NoButton);
    Canvas.Mouse(QEvent::MouseButtonPress, Start, Qt::LeftButton);
    Canvas.PaintChanges();
    int Step = 0;
    for (auto _ : AState) {
        const QPoint At(20 + (Step * 7) % 900, 15 + (Step * 3) % 600);
        ++Step;
        Canvas.Mouse(QEvent::MouseMove, At, Qt::LeftButton);
        Canvas.PaintChanges();
    }
    Canvas.Mouse(QEvent::MouseButtonRelease, Start, Qt::NoButton);
    AState.SetLabel(Label(Canvas, View));
}
BENCHMARK(BM_BlockDragStep)->Args({200, 1})->Args({200, 0})->Unit(benchmark::kMillisecond);

// Reading, splitting, shuffling and placing a definition file.
void BM_BlockFileLoad(benchmark::State &AState)
{
    QTemporaryDir Folder;
    const std::string FileName = Folder.filePath("blocks.json").toStdString();
    std::ofstream(FileName, std::ios::binary) << DefinitionText(static_cast<int>(AState.range(0)));
    TBlockCoding Canvas;
    for (auto _ : AState)
        benchmark::DoNotOptimize(Canvas.BlockScreen().LoadFromFile(FileName));
}
BENCHMARK(BM_BlockFileLoad)->Arg(500)->Unit(benchmark::kMillisecond);

// Whether the block game page reports itself ready.
bool PageReady(TfmVemtoBlock &AWindow)
{
    QWebEngineView *View = AWindow.frWeb().Chromium();
    if (!View)
        return false;
    auto Done = std::make_shared<bool>(false);
    auto Ready = std::make_shared<bool>(false);
    View->page()->runJavaScript("!!(window.VemtoBlock && VemtoBlock.ready)", [Done, Ready](const QVariant &AValue) {
        *Ready = AValue.toBool();
        *Done = true;
    });
    WaitUntil([Done] { return *Done; }, 10000);
    return *Ready;
}

// From ShowVemtoBlock to the block game page being ready, the window's one second start delay
// included, as a student waits for it; each opening is a fresh window.
void BM_VemtoBlockReady(benchmark::State &AState)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir Data;
    const QByteArray OldData = qgetenv("XDG_DATA_HOME");
    const QByteArray OldProgram = qgetenv("VEMTO_PROGRAM_DIR");
    qputenv("XDG_DATA_HOME", Data.path().toUtf8());
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR "/");
    for (auto _ : AState) {
        const auto Start = std::chrono::steady_clock::now();
        ShowVemtoBlock();
        QPointer<TfmVemtoBlock> Window = TfmVemtoBlock::Instance();
        if (!WaitUntil([&] { return Window && PageReady(*Window); }, 60000)) {
            AState.SkipWithError("the block game page did not get ready");
            break;
        }
        AState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        Window->close();
        WaitUntil([&] { return Window.isNull(); }, 10000);
    }
    qputenv("XDG_DATA_HOME", OldData);
    qputenv("VEMTO_PROGRAM_DIR", OldProgram);
}
BENCHMARK(BM_VemtoBlockReady)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
