// The biorhythm program: one window, opened in input mode; closing it ends the program.
#include "application.h"
#include "main_window.h"
#include "message_boxes.h"

int main(int argc, char** argv) {
    bio::QtMessageBoxPresenter boxes;
    bio::Application app(argc, argv, boxes);
    TForm1 form(boxes);
    Form1 = &form;
    form.show();
    return bio::Application::exec();
}
