// What a screen reader gets of the program: the application by its name
// (which Qt would take from the application name, left empty so that the
// message dialog's title stays empty), each window as a frame named by its
// title, the message dialog as an alert named by its text, the layout's
// plain frames as panels, and each TMemo as the text it holds.
#pragma once

namespace corvuna {

// Makes Qt's accessibility ask us first; once is enough.
void InstallAccessibility();

}  // namespace corvuna
