// The cost of one chart, piece by piece, next to the floors it is measured against.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/jpeg_baseline.h"
#include "chart/assets/chart_template.h"
#include "chart/chart_renderer.h"
#include "core/day_counting.h"
#include "core/parse_input.h"
#include "output/files/staged_file.h"
#include "output/jpeg/jpeg_export.h"
#include "output/jpeg/template_jpeg.h"

namespace {

class SilentReporter : public bio::MessageReporter {
  public:
    void ShowMessage(std::string_view, std::string_view) override {}
};

const bio::EntryTexts kFields{"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"};
const bio::EntryTexts kAllMonths{"15", "6", "1980", "Ab Cd", "Ef", "99", "2000"};

bio::RenderInputs Inputs() {
    return {QString::fromLatin1(kFields.I_Meno), QString::fromLatin1(kFields.I_Rodne),
            QDate(2024, 6, 1), QLocale(QLocale::Slovak, QLocale::Slovakia)};
}

bio::CalcState AcceptedState() {
    bio::CalcState state;
    SilentReporter reporter;
    bio::ReadRequest(kFields, state, reporter);
    return state;
}

QImage RenderedChart() {
    bio::CalcState state = AcceptedState();
    QImage image = bio::FreshChartImage();
    bio::RenderChart(state, image, Inputs());
    return image;
}

void BM_CountPeriodDays(benchmark::State& st) {
    bio::CalcState state = AcceptedState();
    for (auto _ : st) {
        bio::CountPeriodDays(state);
        benchmark::DoNotOptimize(state.DayNumber);
    }
}
BENCHMARK(BM_CountPeriodDays);

void BM_MemcpyRaster(benchmark::State& st) {
    const QImage& source = bio::ChartTemplate();
    QImage target(source.size(), source.format());
    for (auto _ : st) {
        std::memcpy(target.bits(), source.constBits(),
                    static_cast<std::size_t>(source.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyRaster);

void BM_TemplateReset(benchmark::State& st) {
    bio::ChartTemplate();  // drawn once, as in the window
    for (auto _ : st) {
        QImage image = bio::FreshChartImage();
        image.bits();  // the first write is where the copy really happens
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_TemplateReset);

void BM_RenderChart(benchmark::State& st) {
    const bio::RenderInputs inputs = Inputs();
    bio::CalcState state = AcceptedState();
    for (auto _ : st) {
        st.PauseTiming();
        QImage image = bio::FreshChartImage();
        image.bits();
        st.ResumeTiming();
        bio::RenderChart(state, image, inputs);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RenderChart);

void BM_EncodeJpegFloat(benchmark::State& st) {
    const QImage chart = RenderedChart();
    for (auto _ : st) {
        benchmark::DoNotOptimize(bio::EncodeChartJpeg(chart));
    }
}
BENCHMARK(BM_EncodeJpegFloat);

void BM_EncodeJpegIslowBaseline(benchmark::State& st) {
    const QImage chart = RenderedChart();
    for (auto _ : st) {
        benchmark::DoNotOptimize(bio::bench::EncodeIslowBaseline(chart));
    }
}
BENCHMARK(BM_EncodeJpegIslowBaseline);

// The floor of a batch: a chart rendered on a fresh copy and encoded, nothing else. With one
// thread per core it shows how far the machine itself scales; items/s is charts a second.
void BM_RenderAndEncode(benchmark::State& st) {
    const bio::RenderInputs inputs = Inputs();
    bio::CalcState state = AcceptedState();
    for (auto _ : st) {
        QImage image = bio::FreshChartImage();
        bio::RenderChart(state, image, inputs);
        benchmark::DoNotOptimize(bio::EncodeChartJpeg(image));
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_RenderAndEncode)->UseRealTime();
BENCHMARK(BM_RenderAndEncode)->ThreadPerCpu()->UseRealTime();

// The same floor over many different charts, each drawn on one reused raster put back where the
// last chart painted, as a batch's drawer does: one chart encoded again and again lets the
// processor learn its every branch, which no batch of different people allows.
struct VariedChart {
    bio::CalcState state;
    bio::RenderInputs inputs;
};
std::vector<VariedChart> VariedCharts() {
    std::vector<VariedChart> charts;
    SilentReporter reporter;
    for (int i = 0; i < 64; ++i) {
        const std::string name = "Person " + std::to_string(i + 1) + ", Jr.";
        const bio::EntryTexts fields{std::to_string(1 + i * 7 % 28),
                                     std::to_string(1 + i * 5 % 12),
                                     std::to_string(1900 + i * 37 % 100),
                                     name,
                                     "M" + std::to_string(i + 1),
                                     std::to_string(1 + i * 11 % 12),
                                     "2024"};
        VariedChart chart;
        chart.inputs = Inputs();
        chart.inputs.meno = QString::fromStdString(fields.I_Meno);
        chart.inputs.rodne = QString::fromStdString(fields.I_Rodne);
        if (bio::ReadRequest(fields, chart.state, reporter)) {
            charts.push_back(chart);
        }
    }
    return charts;
}
// With fromTemplate, each file is made from the template's blocks with the drawn record, as a
// batch makes it; else libjpeg encodes it whole.
void RenderAndEncodeVaried(benchmark::State& st, bool fromTemplate) {
    std::vector<VariedChart> charts = VariedCharts();
    std::size_t next = 0;
    // One raster a thread, put back where the last chart painted, as a batch's drawer does.
    QImage image = bio::FreshChartImage();
    std::vector<QRect> drawn;
    for (auto _ : st) {
        VariedChart& chart = charts[next++ % charts.size()];
        bio::CalcState state = chart.state;
        bio::ResetToTemplate(image, drawn);
        bio::RenderChart(state, image, chart.inputs,
                         bio::ChartCanvas::WindowGlyphs(bio::GlyphCache::OfThisThread()), &drawn);
        if (fromTemplate) {
            benchmark::DoNotOptimize(bio::EncodeDrawnChartJpeg(image, drawn));
        } else {
            benchmark::DoNotOptimize(bio::EncodeChartJpeg(image));
        }
    }
    st.SetItemsProcessed(st.iterations());
}
void BM_RenderAndEncodeVaried(benchmark::State& st) {
    RenderAndEncodeVaried(st, false);
}
BENCHMARK(BM_RenderAndEncodeVaried)->UseRealTime();
BENCHMARK(BM_RenderAndEncodeVaried)->ThreadPerCpu()->UseRealTime();
void BM_RenderAndEncodeVariedFromTemplate(benchmark::State& st) {
    RenderAndEncodeVaried(st, true);
}
BENCHMARK(BM_RenderAndEncodeVariedFromTemplate)->UseRealTime();
BENCHMARK(BM_RenderAndEncodeVariedFromTemplate)->ThreadPerCpu()->UseRealTime();

// libjpeg's direct encode alone over the 64 different charts, each drawn outside the timing on
// the one reused raster (so the raster is in the caches, as a drawer's is): the floor that the
// JPEG from the template's blocks must beat. scripts/bench-batch runs one process a core of it
// at once and adds their rates.
void BM_EncodeVariedDirect(benchmark::State& st) {
    std::vector<VariedChart> charts = VariedCharts();
    std::size_t next = 0;
    QImage image = bio::FreshChartImage();
    std::vector<QRect> drawn;
    for (auto _ : st) {
        st.PauseTiming();
        VariedChart& chart = charts[next++ % charts.size()];
        bio::CalcState state = chart.state;
        bio::ResetToTemplate(image, drawn);
        bio::RenderChart(state, image, chart.inputs,
                         bio::ChartCanvas::WindowGlyphs(bio::GlyphCache::OfThisThread()), &drawn);
        st.ResumeTiming();
        benchmark::DoNotOptimize(bio::EncodeChartJpeg(image));
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_EncodeVariedDirect)->UseRealTime();

// One chart's file from the template's blocks against libjpeg's direct encode of the same
// raster, over 64 different charts each drawn on one reused raster as a batch's drawer draws
// them, and encoded both ways right after (which way first alternates), so that the cache and
// the load from other processes fall on both alike. The time is the template route's; the
// counters give both in microseconds and their ratio (the goal is 0.55 or less).
void BM_TemplateJpegAgainstDirect(benchmark::State& st) {
    if (bio::ChartJpegRouteInUse() != bio::ChartJpegRoute::kTemplateBlocks) {
        st.SkipWithError("the template route is off in this process");
        return;
    }
    std::vector<VariedChart> charts = VariedCharts();
    QImage image = bio::FreshChartImage();
    std::vector<QRect> drawn;
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> direct{0};
    std::chrono::duration<double> reused{0};
    std::size_t next = 0;
    for (auto _ : st) {
        const VariedChart& chart = charts[next % charts.size()];
        const bool directFirst = (next++ / charts.size()) % 2 == 0;
        bio::CalcState state = chart.state;
        bio::ResetToTemplate(image, drawn);
        bio::RenderChart(state, image, chart.inputs,
                         bio::ChartCanvas::WindowGlyphs(bio::GlyphCache::OfThisThread()), &drawn);
        const auto timeDirect = [&] {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(bio::EncodeChartJpeg(image));
            direct += Clock::now() - start;
        };
        const Clock::time_point start = Clock::now();
        if (directFirst) {
            timeDirect();
        }
        const Clock::time_point reusedStart = Clock::now();
        benchmark::DoNotOptimize(bio::EncodeDrawnChartJpeg(image, drawn));
        const std::chrono::duration<double> took = Clock::now() - reusedStart;
        if (!directFirst) {
            timeDirect();
        }
        benchmark::DoNotOptimize(start);
        reused += took;
        st.SetIterationTime(took.count());
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["direct_us"] = direct.count() / n * 1e6;
    st.counters["template_us"] = reused.count() / n * 1e6;
    st.counters["ratio"] = reused.count() / direct.count();
}
BENCHMARK(BM_TemplateJpegAgainstDirect)->UseManualTime()->MinTime(2);

// Durable writes of chart-sized files by as many threads as a batch of two cores has writers,
// into BENCH_WRITE_DIR (default: a folder under /tmp): each file flushed and its folder synced
// alone, as a single run writes them. items/s is files a second.
constexpr int kWriters = 8;
const std::vector<unsigned char>& ChartBytes() {
    static const std::vector<unsigned char> bytes = bio::EncodeChartJpeg(RenderedChart());
    return bytes;
}
QString WriteFolder() {
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = qEnvironmentVariable("BENCH_WRITE_DIR", QDir::tempPath());
        return std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench-XXXXXX"));
    }();
    return dir->path();
}
template <typename Write>
void WriteFiles(benchmark::State& st, const Write& write) {
    const std::vector<unsigned char>& bytes = ChartBytes();
    const QString folder = WriteFolder();
    int file = 0;
    for (auto _ : st) {
        write(QStringLiteral("%1/t%2-%3.jpg").arg(folder).arg(st.thread_index()).arg(file++ % 64),
              bytes);
    }
    st.SetItemsProcessed(st.iterations());
}
void BM_DurableWriteEachFile(benchmark::State& st) {
    WriteFiles(st, [](const QString& path, const std::vector<unsigned char>& bytes) {
        bio::ReplaceFileContents(path, bytes);
    });
}
BENCHMARK(BM_DurableWriteEachFile)->Threads(kWriters)->UseRealTime()->MinTime(2);
// The file system's own part of a batch on its disk: chart files staged and committed as a
// batch commits them, 512 to a group, in one thread and with no drawing. Its processor time a
// file is what a disk adds to each chart's floor.
void BM_DurableWriteGroupCommit(benchmark::State& st) {
    const std::vector<unsigned char>& bytes = ChartBytes();
    const QString folder = WriteFolder();
    std::vector<bio::StagedFile> group;
    int file = 0;
    for (auto _ : st) {
        group.push_back(bio::StageFileContents(
            QStringLiteral("%1/g%2.jpg").arg(folder).arg(file++ % 2048), bytes));
        if (group.size() == 512) {
            bio::CommitStagedFiles(group);
            group.clear();
        }
    }
    bio::CommitStagedFiles(group);
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_DurableWriteGroupCommit)->UseRealTime()->MinTime(2);

// What one click of "Prepocitaj" costs: reset, compose, parse, render.
void BM_WholeRequest(benchmark::State& st) {
    const bio::RenderInputs inputs = Inputs();
    SilentReporter reporter;
    bio::CalcState state;
    for (auto _ : st) {
        QImage image = bio::FreshChartImage();
        if (bio::ReadRequest(kFields, state, reporter)) {
            bio::RenderChart(state, image, inputs);
        }
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_WholeRequest);

// Twelve month steps after period month 99: reset and render each month from the state alone.
void BM_TwelveMonthSteps(benchmark::State& st) {
    const bio::RenderInputs inputs = Inputs();
    SilentReporter reporter;
    bio::CalcState state;
    bio::ReadRequest(kAllMonths, state, reporter);
    for (auto _ : st) {
        for (std::int32_t month = 1; month <= 12; ++month) {
            state.PeriodMonth = month;
            QImage image = bio::FreshChartImage();
            bio::RenderChart(state, image, inputs);
            benchmark::DoNotOptimize(image);
        }
    }
}
BENCHMARK(BM_TwelveMonthSteps);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
