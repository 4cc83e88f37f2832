// Errors the project model and the file layer report to the user. The
// program's controller installs its error window as the report at
// start-up; until then, and in programs that run without windows (a
// render-farm node, a batch render), each report goes to standard output.
#ifndef EDITOR_MODEL_ERRORREPORT_H
#define EDITOR_MODEL_ERRORREPORT_H

typedef void (*ErrorReport)(const char *text);

// Makes REPORT receive every report from now on; null returns them to
// standard output.
void set_error_report(ErrorReport report);
// Reports TEXT through the installed report. Any thread may call it.
void report_error(const char *text);
// The report without windows: TEXT on standard output in one write,
// ending with a newline when it lacks one.
void report_error_to_console(const char *text);

#endif
