/*
 * Initializes the application, creates Form1, then returns Run's result as exit status.
 */
#include "shell/TApplication.h"
#include "ui/Unit1.h"

int main() {
  corvuna::TApplication application;
  application.Initialize();
  application.CreateForm(corvuna::Form1);
  return application.Run();
}
