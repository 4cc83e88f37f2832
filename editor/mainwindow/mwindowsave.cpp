// Writing the project: to its own file, to a chosen one, and to the
// per-user backup after nearly every change. A file is replaced only by a
// complete copy: the text goes to a temporary file in the same folder,
// reaches the disk, and is then renamed over the old one.
#include <errno.h>
#include <fcntl.h>
#include <libintl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "editor/mainwindow/commandline.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/mainundo.h"

#define _(text) gettext(text)

#define VIZAVUV_BACKUP_FILE "backup.xml"

namespace {

std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A link is followed so that its target is replaced, not the link.
std::string target_of(const std::string &path) {
  std::string current = path;
  for (int depth = 0; depth < 40; depth++) {
    struct stat st;
    if (lstat(current.c_str(), &st) || !S_ISLNK(st.st_mode)) return current;
    std::string link(st.st_size > 0 ? st.st_size + 1 : PATH_MAX, '\0');
    ssize_t got = readlink(current.c_str(), &link[0], link.size());
    if (got < 0 || (size_t)got >= link.size()) return current;
    link.resize(got);
    current = link[0] == '/' ? link : folder_of(current) + "/" + link;
  }
  return current;
}

// Writes FILE's text (after the XML declaration) to PATH through a
// temporary file. 0 on success, else errno with nothing of PATH changed.
int replace_file(FileXML *file, const std::string &path, const char *&step) {
  std::string target = target_of(path);
  std::string folder = folder_of(target);
  size_t slash = target.rfind('/');
  std::string name =
      slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  step = "opening";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) return errno;
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  mode_t mode;
  if (!stat(target.c_str(), &st)) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  int error = 0;
  step = "writing";
  if (fchmod(fd, mode)) error = errno;
  FILE *out = error ? nullptr : fdopen(fd, "wb");
  if (!error && !out) error = errno;
  if (out) {
    static const char header[] = "<?xml version=\"1.0\"?>\n";
    const char *text = file->buffer ? file->buffer : "";
    size_t length = strlen(text);
    errno = 0;
    if (fwrite(header, 1, sizeof(header) - 1, out) != sizeof(header) - 1 ||
        (length && fwrite(text, 1, length, out) != length) || fflush(out))
      error = errno ? errno : EIO;
    if (!error && fsync(fileno(out))) error = errno;
    if (fclose(out) && !error) error = errno ? errno : EIO;
  } else {
    close(fd);
  }
  if (!error) {
    step = "replacing";
    if (rename(temporary.c_str(), target.c_str())) error = errno;
  }
  if (error) {
    unlink(temporary.c_str());
    return error;
  }
  // The rename itself reaches the disk with the folder.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

}  // namespace

int MWindow::save_project(const char *path, const char *output_path,
                          std::string &error) {
  error.clear();
  if (!edl || !path || !path[0]) {
    error = strerror(ENOENT);
    return -1;
  }
  // The project's own fields hold paths of a bounded length; a longer name
  // is refused rather than written with its asset names cut.
  if (strlen(path) >= EDL_PATH_SIZE ||
      (output_path && strlen(output_path) >= EDL_PATH_SIZE)) {
    error = strerror(ENAMETOOLONG);
    std::string text =
        std::string("Error while opening \"") + path + "\": " + error + "\n";
    MainError::show_error(text.c_str());
    return -1;
  }
  FileXML file;
  edl->save_xml(plugindb, &file, output_path ? output_path : path, 0, 0);
  file.terminate_string();
  const char *step = "";
  int result = replace_file(&file, path, step);
  if (result) {
    error = strerror(result);
    std::string text = std::string("Error while ") + step + " \"" + path +
                       "\": " + error + "\n";
    MainError::show_error(text.c_str());
    return -1;
  }
  return (int)strlen(file.buffer ? file.buffer : "");
}

std::string MWindow::backup_path() {
  return CommandLine::complete_path(VIZAVUV_SETTINGS_DIR VIZAVUV_BACKUP_FILE);
}

void MWindow::save_backup() {
  if (!edl) return;
  edl->set_project_path(session ? session->filename.c_str() : "");
  std::string path = backup_path();
  mkdir(folder_of(path).c_str(), 0755);
  std::string error;
  if (save_project(path.c_str(), path.c_str(), error) < 0) {
    char text[1024];
    snprintf(text, sizeof(text), _("Couldn't open %s for writing."),
             VIZAVUV_SETTINGS_DIR VIZAVUV_BACKUP_FILE);
    show_status(text);
  }
}

void MWindow::set_changes_made(int value) {
  if (session) session->changes_made = value;
  if (undo) undo->session_changed = value;
}
