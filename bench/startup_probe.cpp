// Starts the program as its main() does and prints the wall-clock time (ms since the epoch,
// fractional) at which the window has been shown and painted, then quits. The benchmark script
// subtracts the moment it launched the process.
#include "app/application.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "bench/first_paint_watcher.h"
#include "chart/font_config_preload.h"

int main(int argc, char** argv) {
    bio::FontConfigPreload fonts;
    bio::QtMessageBoxPresenter boxes;
    bio::Application app(argc, argv, boxes);
    fonts.Ready();
    TForm1 form(boxes);
    Form1 = &form;
    bio::bench::FirstPaintWatcher watcher;
    form.installEventFilter(&watcher);
    form.show();
    return bio::Application::exec();
}
