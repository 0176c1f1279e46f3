/*
 * Times a classroom of forty students and one teacher on the loopback network. The teacher lives
 * on its own thread, reached only through TTeacherThread::Run, while the students, their timers
 * and the waits run on the benchmark's thread. Each iteration does four phases in order: all
 * students join, ten seconds of printing and errors, starter code sent to all, and a Collect of
 * every student's program. TErrorTimes is shared by both threads under its mutex, and the results
 * go into benchmark counters.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "classroom/ClassStudent.h"
#include "classroom/ClassTeacher.h"
#include "common/Wait.h"
#include "platform/SystemProcess.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int StudentCount = 40;
constexpr int LinesPerSecond = 10;
constexpr int LoadSeconds = 10;
constexpr int ErrorEveryMs = 250;
constexpr int CollectedProgramBytes = 10 * 1024;
constexpr int WaitMs = 60000;

double MsBetween(TClock::time_point AFrom, TClock::time_point ATo)
{
    return std::chrono::duration<double, std::milli>(ATo - AFrom).count();
}

// Takes the value at a fraction of the sorted list, rounded to the nearest rank: with 20 values
// and 0.95, the index is 0.95 * 19 + 0.5 = 18.55, truncated to 18. An empty list gives -1, which
// then appears as the counter's value.
double Percentile(std::vector<double> AValues, double AFraction)
{
    if (AValues.empty())
        return -1;
    std::sort(AValues.begin(), AValues.end());
    const size_t Index = std::min(AValues.size() - 1, size_t(AFraction * double(AValues.size() - 1) + 0.5));
    return AValues[Index];
}

// The teacher on a thread of its own with its own event loop, as the program's window would keep it
// apart from the students here, so that its processor time is its own.
class TTeacherThread
{
public:
    // The anchor is moved to the started thread, so work posted to it runs there. The teacher is
    // created there too, so its Qt objects belong to that thread's event loop.
    explicit TTeacherThread(quint16 AUdpPort)
    {
        FThread.start();
        FAnchor.moveToThread(&FThread);
        Run([&] {
            Teacher = new TClassTeacher;
            Teacher->Open("3반", nullptr, 0, AUdpPort);
        });
    }

    ~TTeacherThread()
    {
        // The teacher is deleted on its own thread before that thread's loop is stopped.
        Run([&] { delete Teacher; });
        FThread.quit();
        FThread.wait();
    }

    // Runs AWork on the teacher's thread and waits for it.
    template <typename TWork>
    void Run(TWork AWork)
    {
        // BlockingQueuedConnection makes the caller wait until AWork has run. It must not be
        // called from the teacher's thread itself, or the call would wait on itself.
        QMetaObject::invokeMethod(&FAnchor, AWork, Qt::BlockingQueuedConnection);
    }

    TClassTeacher *Teacher = nullptr;

private:
    QThread FThread;
    QObject FAnchor;
};

// Errors sent by students and when the teacher's tile showed them.
class TErrorTimes
{
public:
    // A newer error from the same student replaces the pending one, so the older error never gets
    // a latency.
    void Sent(const std::string &AId, const std::string &AName)
    {
        std::lock_guard Lock(FMutex);
        FPending[AId] = {AName, TClock::now()};
    }

    // Called for every tile change, including output lines. A latency is only recorded when the
    // tile shows the very error name that is pending for that student. The pending entry is then
    // dropped, so each error is counted at most once.
    void Seen(const std::string &AId, const TStudentView *AView)
    {
        const TClock::time_point Now = TClock::now();
        std::lock_guard Lock(FMutex);
        const auto Found = FPending.find(AId);
        if (!AView || Found == FPending.end() || AView->ErrorName != Found->second.first)
            return;
        FLatencies.push_back(MsBetween(Found->second.second, Now));
        FPending.erase(Found);
    }

    std::vector<double> Latencies()
    {
        std::lock_guard Lock(FMutex);
        return FLatencies;
    }

private:
    std::mutex FMutex;
    std::map<std::string, std::pair<std::string, TClock::time_point>> FPending;
    std::vector<double> FLatencies;
};

// A teacher and forty students on this computer, each student printing ten lines a second: the time
// from a student's error to the teacher's tile, starter code to all, Collect of forty programs, and
// the teacher's processor time under that load.
void BM_ClassroomOfForty(benchmark::State &AState)
{
    // Binding to port 0 makes the system pick a free UDP port. The probe is closed again so the
    // teacher can bind that port.
    QUdpSocket Probe;
    Probe.bind(QHostAddress::AnyIPv4, 0);
    const quint16 UdpPort = Probe.localPort();
    Probe.close();
    for (auto _ : AState) {
        TTeacherThread Class(UdpPort);
        TErrorTimes Errors;
        std::atomic<bool> Collected = false;
        TClock::time_point CollectedAt;
        std::atomic<int> CollectedCame = 0;
        std::string Code;
        // The join code is read, and both signals are connected, on the teacher's thread. This
        // happens before any student joins, so no change or collect signal can be missed.
        Class.Run([&] {
            Code = Class.Teacher->Code();
            QObject::connect(Class.Teacher, &TClassTeacher::StudentChanged, Class.Teacher, [&](const QString &AId) {
                Errors.Seen(AId.toStdString(), Class.Teacher->Student(AId.toStdString()));
            });
            QObject::connect(Class.Teacher, &TClassTeacher::Collected, Class.Teacher,
                             [&](const QString &, int ACame, int) {
                                 // CollectedAt is written before the atomic flag is set, so the
                                 // benchmark thread can read it safely once it sees the flag.
                                 CollectedAt = TClock::now();
                                 CollectedCame = ACame;
                                 Collected = true;
                             });
        });

        std::vector<std::unique_ptr<TClassStudent>> Students;
        for (int Index = 0; Index < StudentCount; ++Index) {
            Students.push_back(std::make_unique<TClassStudent>());
            Students.back()->SetLocalAddress(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + Index)));
            Students.back()->SetDiscoveryTargets({QHostAddress(QStringLiteral("127.255.255.255"))}, UdpPort);
            Students.back()->Join(Code, "학생 " + std::to_string(Index));
        }
        const bool AllJoined = WaitUntil(
            [&] {
                return std::all_of(Students.begin(), Students.end(), [](const auto &AStudent) {
                    return AStudent->State() == TClassStudent::TState::Joined;
                });
            },
            WaitMs);
        // Leaving here ends the benchmark. The teacher thread is torn down by its destructor.
        if (!AllJoined) {
            AState.SkipWithError("not every student joined");
            return;
        }

        // Ten lines a second from every student, an error from one of them every quarter second.
        int Line = 0;
        QTimer Printing;
        QObject::connect(&Printing, &QTimer::timeout, [&] {
            ++Line;
            for (const auto &Student : Students)
                Student->ShareOutput("temperature " + std::to_string(Line) + " C\n");
        });
        int ErrorNumber = 0;
        QTimer Failing;
        QObject::connect(&Failing, &QTimer::timeout, [&] {
            // The errors cycle through the students in turn. At one every 250 ms, the ten seconds
            // of load give each of the forty students about one error.
            TClassStudent *Student = Students[ErrorNumber % StudentCount].get();
            const std::string Name = "Error" + std::to_string(ErrorNumber++);
            Errors.Sent(Student->Id(), Name);
            Student->ShareError(Name, "division by zero", ErrorNumber);
        });
        std::int64_t CpuBefore = 0;
        std::int64_t CpuAfter = 0;
        // CurrentThreadCpuMicroseconds runs on the teacher's thread, so only that thread's
        // processor time is measured.
        Class.Run([&] { CpuBefore = CurrentThreadCpuMicroseconds(); });
        const TClock::time_point LoadStart = TClock::now();
        Printing.start(1000 / LinesPerSecond);
        Failing.start(ErrorEveryMs);
        ProcessEventsFor(LoadSeconds * 1000);
        Failing.stop();
        Class.Run([&] { CpuAfter = CurrentThreadCpuMicroseconds(); });
        const double LoadMs = MsBetween(LoadStart, TClock::now());
        // A second more of events, with printing still on, lets errors still on their way reach
        // the tile before the counts are taken.
        ProcessEventsFor(1000);

        // Starter code to all, while the printing goes on.
        std::vector<TClock::time_point> StarterAt(StudentCount);
        int Starters = 0;
        for (int Index = 0; Index < StudentCount; ++Index)
            QObject::connect(Students[Index].get(), &TClassStudent::StarterArrived, [&, Index] {
                StarterAt[Index] = TClock::now();
                ++Starters;
            });
        const std::string Starter(2000, 'x');
        const TClock::time_point StarterSent = TClock::now();
        Class.Run([&] { Class.Teacher->SendStarter("", "starter.py", Starter); });
        WaitUntil([&] { return Starters == StudentCount; }, WaitMs);
        // The time until the last student's starter code arrived.
        const double StarterMs = MsBetween(StarterSent, *std::max_element(StarterAt.begin(), StarterAt.end()));

        // Collect of forty programs of 10 KB.
        for (int Index = 0; Index < StudentCount; ++Index)
            Students[Index]->ShareCode("main.py", std::string(CollectedProgramBytes, char('a' + Index % 26)));
        // The half second lets the shared programs reach the teacher before Collect asks for them.
        ProcessEventsFor(500);
        QTemporaryDir Folder;
        const TClock::time_point CollectStart = TClock::now();
        Class.Run([&] { Class.Teacher->Collect(Folder.path().toStdString(), WaitMs); });
        WaitUntil([&] { return Collected.load(); }, WaitMs);
        Printing.stop();
        const double CollectMs = MsBetween(CollectStart, CollectedAt);

        const std::vector<double> Latencies = Errors.Latencies();
        AState.counters["students"] = StudentCount;
        AState.counters["errors_seen"] = double(Latencies.size());
        AState.counters["errors_sent"] = ErrorNumber;
        AState.counters["error_to_tile_median_ms"] = Percentile(Latencies, 0.5);
        AState.counters["error_to_tile_p95_ms"] = Percentile(Latencies, 0.95);
        AState.counters["starter_to_all_ms"] = StarterMs;
        AState.counters["collect_40x10KB_ms"] = CollectMs;
        AState.counters["collected"] = CollectedCame.load();
        // The teacher's processor time as a share of the load's wall time. For example, 500000 µs
        // over a load of 10000 ms gives 100 * 500 / 10000 = 5 percent.
        AState.counters["teacher_cpu_percent"] = 100.0 * double(CpuAfter - CpuBefore) / 1000.0 / LoadMs;
        for (auto &Student : Students)
            Student->Leave();
        Students.clear();
    }
}
// One iteration is enough, since a single run takes well over ten seconds.
BENCHMARK(BM_ClassroomOfForty)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
