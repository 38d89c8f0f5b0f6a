// The biorhythm program: one window, opened in input mode; closing it ends the program.
#include <cstdio>

#include "app/application.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "chart/font_config_preload.h"
#include "chart/window_font.h"

int main(int argc, char** argv) {
    bio::FontConfigPreload fonts;
    bio::QtMessageBoxPresenter boxes;
    bio::Application app(argc, argv, boxes);
    fonts.Ready();
    TForm1 form(boxes);
    Form1 = &form;
    // Without the chart's font every text would be drawn in another face, or as boxes.
    if (const QString problem = bio::WindowFontProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "biorhythm: warning: %s\n", problem.toLocal8Bit().constData());
    }
    form.show();
    return bio::Application::exec();
}
