// Loading files: each path is probed, media files become small EDLs around
// their assets, project files are read into EDLs, and the collected EDLs
// are placed into the project by the chosen load mode.
#include <libintl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/filegui/fileformat.h"
#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/vplayback.h"
#include "editor/windows/vwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/statusbar.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/tracks.h"

#define _(text) gettext(text)

namespace {

std::string format_path(const char *format, const std::string &path) {
  int size = snprintf(nullptr, 0, format, path.c_str());
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) snprintf(&text[0], size + 1, format, path.c_str());
  return text;
}

std::string base_name(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The asset of PATH among the assets of EDL, or null.
Asset *asset_of(EDL *edl, const char *path) {
  if (!edl || !edl->assets) return nullptr;
  return edl->assets->get_asset(path);
}

// The raw-audio settings, with the keys they are kept under.
struct RawSetting {
  const char *key;
  int Asset::*field;
  int default_value;
};
const RawSetting raw_settings[] = {
    {"AUDIO_CHANNELS", &Asset::channels, 2},
    {"SAMPLE_RATE", &Asset::sample_rate, 44100},
    {"AUDIO_BITS", &Asset::bits, 16},
    {"BYTE_ORDER", &Asset::byte_order, 1},
    {"SIGNED_", &Asset::is_signed, 1},
    {"HEADER", &Asset::header, 0},
};

}  // namespace

int MWindow::asset_to_edl(EDL *new_edl, Asset *new_asset,
                          ArrayList<double> *labels) {
  new_edl->session->video_tracks =
      new_asset->video_data ? new_asset->layers : 0;
  new_edl->session->audio_tracks =
      new_asset->audio_data ? new_asset->channels : 0;
  new_edl->create_default_tracks();
  new_edl->insert_asset(new_asset, 0, nullptr, labels);
  // With the cursor on frames an edit ends on a frame.
  if (edl && edl->session->cursor_on_frames) {
    double length = new_edl->tracks->total_length();
    double aligned =
        new_edl->tracks->total_length_framealigned(edl->session->frame_rate);
    new_edl->tracks->clear(aligned, length + 100, 1);
    new_edl->tracks->loaded_lengths_to_tracklengths(1);
  }
  snprintf(new_edl->local_session->clip_title,
           sizeof(new_edl->local_session->clip_title), "%s",
           base_name(new_asset->path).c_str());
  return 0;
}

int MWindow::load_filenames(ArrayList<char *> *filenames, int load_mode,
                            int update_filename) {
  std::vector<std::string> paths;
  for (int i = 0; filenames && i < filenames->total; i++)
    if (filenames->values[i]) paths.push_back(filenames->values[i]);
  return load_filenames(paths, load_mode, update_filename);
}

int MWindow::load_filenames(const std::vector<std::string> &filenames,
                            int load_mode, int update_filename) {
  save_defaults();
  if (gui) gui->start_hourglass();
  stop_playback();

  ArrayList<EDL *> new_edls;
  std::vector<Asset *> new_assets;
  std::vector<File *> new_files;
  int last_failed = 0;
  int error_color = theme ? theme->message_error : 0xff0000;

  for (const std::string &path : filenames) {
    File *new_file = new File;
    Asset *new_asset = new Asset(path.c_str());
    EDL *new_edl = new EDL;
    new_edl->create_objects();
    new_edl->copy_session(edl);
    show_status(format_path(_("Loading %s"), path).c_str());

    int failed = 0;
    int keep_asset = 0;
    int use_edl = 0;
    // A name the asset cannot hold whole would be probed cut short, maybe
    // as another file: it counts as one that cannot be opened.
    int result = path.size() < sizeof(new_asset->path)
                     ? new_file->open_file(preferences, new_asset, 1, 0)
                     : FILE_NOT_FOUND;
    // Opened, but with tracks that will not play.
    if (result == FILE_OK && !new_file->open_warning.empty())
      MainError::show_error(new_file->open_warning.c_str());
    switch (result) {
      case FILE_OK:
        if (new_asset->video_data &&
            ((new_asset->width & 1) || (new_asset->height & 1))) {
          char text[64];
          snprintf(text, sizeof(text), "%dx%d", new_asset->width,
                   new_asset->height);
          std::string warning =
              path + "'s resolution is " + text +
              ".\nImages with odd dimensions may not decode properly.";
          MainError::show_error(warning.c_str());
        }
        if (load_mode == LOADMODE_RESOURCESONLY) {
          new_assets.push_back(new_asset);
          keep_asset = 1;
        } else {
          asset_to_edl(new_edl, new_asset, nullptr);
          use_edl = 1;
          if (load_mode == LOADMODE_REPLACE ||
              load_mode == LOADMODE_REPLACE_CONCATENATE) {
            set_filename("");
            new_edl->local_session->track_start = 0;
            new_edl->local_session->view_start = 0;
          }
        }
        break;

      case FILE_NOT_FOUND:
        show_status(format_path(_("Failed to open %s"), path).c_str(),
                    error_color);
        failed = 1;
        break;

      case FILE_UNRECOGNIZED_CODEC: {
        // The description may be known already: from the index file of a
        // file loaded before, or from an asset of the same path.
        int known = 0;
        if (preferences) {
          IndexFile index(preferences);
          if (!index.open_index(new_asset)) {
            index.close_index();
            known = 1;
          }
        }
        if (!known) {
          Asset *found = nullptr;
          for (int i = 0; !found && i < new_edls.total; i++)
            found = asset_of(new_edls.values[i], path.c_str());
          if (!found) found = asset_of(edl, path.c_str());
          if (found) {
            *new_asset = *found;
            known = 1;
          }
        }
        if (!known) {
          new_asset->format = FILE_PCM;
          new_asset->audio_data = 1;
          for (const RawSetting &s : raw_settings)
            new_asset->*s.field = defaults
                                      ? defaults->get(s.key, s.default_value)
                                      : s.default_value;
          std::string text =
              base_name(path) + _("'s format couldn't be determined.");
          int cancelled = ask_raw_format(new_asset, text.c_str());
          if (defaults) {
            for (const RawSetting &s : raw_settings)
              defaults->update(s.key, new_asset->*s.field);
            save_defaults();
          }
          if (cancelled) failed = 1;
        }
        if (!failed) {
          delete new_file;
          new_file = new File;
          if (new_file->open_file(preferences, new_asset, 1, 0)) {
            failed = 1;
          } else if (load_mode == LOADMODE_RESOURCESONLY) {
            new_assets.push_back(new_asset);
            keep_asset = 1;
          } else {
            asset_to_edl(new_edl, new_asset, nullptr);
            use_edl = 1;
            // Raw media replacing the project leave it without a name, as
            // other media do: it is no longer the project file's content.
            if (load_mode == LOADMODE_REPLACE ||
                load_mode == LOADMODE_REPLACE_CONCATENATE)
              set_filename("");
          }
        }
        break;
      }

      case FILE_IS_XML: {
        FileXML xml_file;
        if (xml_file.read_from_file(path.c_str())) {
          failed = 1;
          break;
        }
        new_edl->load_xml(plugindb, &xml_file, LOAD_ALL);
        test_plugins(new_edl, path.c_str());
        if (load_mode == LOADMODE_REPLACE ||
            load_mode == LOADMODE_REPLACE_CONCATENATE) {
          // The project's name, without the window title unless asked:
          // a backup names the project it was made from instead.
          if (session) session->filename = path;
          snprintf(new_edl->local_session->clip_title,
                   sizeof(new_edl->local_session->clip_title), "%s",
                   path.c_str());
          if (update_filename) set_filename(path.c_str());
        }
        use_edl = 1;
        break;
      }

      default:
        failed = 1;
        break;
    }

    if (use_edl && !failed)
      new_edls.append(new_edl);
    else
      delete new_edl;
    if (!keep_asset) Garbage::delete_object(new_asset);
    new_files.push_back(new_file);
    last_failed = failed;
  }

  if (!last_failed) default_status();

  if (new_edls.total) {
    if (load_mode == LOADMODE_PASTE) {
      double start = edl->local_session->get_selectionstart(0);
      double end = edl->local_session->get_selectionend(0);
      if (fabs(end - start) >= 0.001)
        edl->clear(start, end, edl->session->labels_follow_edits,
                   edl->session->plugins_follow_edits);
    }
    paste_edls(&new_edls, load_mode, nullptr, -1,
               edl->session->labels_follow_edits,
               edl->session->plugins_follow_edits, 0);
  }

  if (!new_assets.empty()) {
    for (Asset *current : new_assets) {
      File *file = nullptr;
      for (File *candidate : new_files)
        if (candidate->asset &&
            !strcmp(candidate->asset->path, current->path)) {
          file = candidate;
          break;
        }
      queue_index(file, current);
      edl->assets->update(current);
    }
    start_index_build();
  }

  update_project(load_mode);

  new_edls.remove_all_objects();
  for (Asset *current : new_assets) Garbage::delete_object(current);
  for (File *file : new_files) {
    file->close_file();
    delete file;
  }

  if (undo) undo->update_undo(_("load"), LOAD_ALL);
  set_changes_made(1);
  if (gui) gui->stop_hourglass();
  return 0;
}

// The services of the main window, the engines and the index builder
// that loading uses; without a main window they keep what can be kept.
void MWindow::show_status(const char *text, int color) {
  status_text = text ? text : "";
  status_color = color;
  if (gui) gui->show_message(status_text.c_str(), color);
}

void MWindow::default_status() {
  status_text = _("Welcome to Vizavuv.");
  status_color = -1;
  if (gui && gui->statusbar) gui->statusbar->default_message();
}

void MWindow::stop_playback() {
  edit_stop_playback();
  // The viewer plays on its own engine; it is told to stop without waiting
  // for its tracker, which locks the viewer's window.
  if (vwindow && vwindow->playback_engine)
    vwindow->playback_engine->interrupt_playback(0);
}

void MWindow::update_project(int load_mode) {
  restart_brender();
  if (theme && edl) edl->tracks->update_y_pixels(theme);
  if (gui) {
    if (gui->mainmenu) gui->mainmenu->update_toggles(0);
    gui->update(1, 1, 1, 1, 1, 1, 1);
  }
  // The compositor's engine takes the new project whole, or the next
  // playback would play the one loaded before; the compositor shows it.
  if (compositor_engine && edl)
    compositor_engine->que->send_command(TRANSPORT_CURRENT_FRAME, CHANGE_ALL,
                                         edl, 1);
  if (cwindow) cwindow->update(1, 1, 1, 0, 1);
  // The viewer takes the loaded project's viewer EDL on its own thread:
  // callers may hold the main window's lock, which comes after the
  // viewer's.
  if (vwindow) vwindow->request_reload();
}

void MWindow::add_recent_load(const char *path) {
  if (gui && gui->mainmenu) gui->mainmenu->add_load(path);
}

int MWindow::ask_raw_format(Asset *asset, const char *text) {
  // Without a main window there is no one to ask: the file is left out.
  if (!gui) return 1;
  FileFormat window(this);
  window.create_objects(asset, text);
  window.raise_window();
  return window.run_window();
}

void MWindow::load_previous(const char *path) {
  if (!path || !path[0]) return;
  std::vector<std::string> paths = {path};
  load_filenames(paths, LOADMODE_REPLACE, 1);
  add_recent_load(path);
  if (undo) undo->update_undo(_("load previous"), LOAD_ALL);
  save_backup();
  set_changes_made(0);
}
