/*
 * Shows the project's folders in one list and the content of the chosen folder in another, and
 * starts drags, menus and viewing from there. The window owns long-lived entry lists for media,
 * plug-ins, labels and folders; update_assets brings them in line with the project and copies the
 * fitting pointers to displayed_items and displayed_folders, which the list boxes draw. Refresh
 * requests and finished thumbnails arrive as messages handled in recieve_custom_xatoms. The chosen
 * folder, list formats and column widths live in the project's session, the running drag in
 * mwindow->session.
 */
#include "editor/windows/awindowgui.h"

#include <libintl.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

#include "base/units.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"
#include "editor/plugins/pluginserver.h"
#include "editor/timeline/dragoperations.h"
#include "editor/windows/assetthumbnailer.h"
#include "editor/windows/awindow.h"
#include "editor/windows/awindowmenus.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowgui.h"
#include "toolkit/gxdragwindow.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

#define _(text) gettext(text)

// ---- Entries ----

AssetPicon::AssetPicon(MWindow *mwindow, AWindowGUI *gui, const char *folder)
    : GX_ListBoxItem(folder), mwindow(mwindow), gui(gui) {
  // A folder entry is complete after its constructor; create_objects is not called on it.
  // gui->folder_icon therefore has to exist by now.
  icon = gui->folder_icon;
  set_icon(icon);
  set_icon_vframe(GX_WindowBase::get_resources()->type_to_icon[GX_ICON_FOLDER]);
}

// The id is copied because update_media compares it when the asset behind the pointer may already
// be gone. The text and icon come later from create_objects.
AssetPicon::AssetPicon(MWindow *mwindow, AWindowGUI *gui, Asset *asset)
    : mwindow(mwindow), gui(gui), asset(asset), item_id(asset->id) {}

AssetPicon::AssetPicon(MWindow *mwindow, AWindowGUI *gui, EDL *clip)
    : mwindow(mwindow), gui(gui), clip(clip), item_id(clip->id) {}

AssetPicon::AssetPicon(MWindow *mwindow, AWindowGUI *gui, PluginServer *plugin)
    : mwindow(mwindow), gui(gui), plugin(plugin) {}

AssetPicon::AssetPicon(MWindow *mwindow, AWindowGUI *gui, Label *label)
    : mwindow(mwindow), gui(gui), label(label) {}

bool AssetPicon::shared_icon() {
  // These five icons belong to the window and are used by many entries, so an entry may delete its
  // icon only when it is none of them.
  return icon == gui->folder_icon || icon == gui->file_icon || icon == gui->video_icon ||
         icon == gui->audio_icon || icon == gui->clip_icon;
}

AssetPicon::~AssetPicon() {
  if (!shared_icon()) {
    delete icon;
    delete icon_frame;
  }
}

void AssetPicon::create_objects() {
  GX_Resources *resources = GX_WindowBase::get_resources();
  EDL *edl = mwindow->edl;
  if (asset) {
    const char *slash = strrchr(asset->path, '/');
    // Shows the file name without its directories: /a/b.mov is listed as b.mov, and a path without
    // a slash is shown whole.
    set_text(slash ? slash + 1 : asset->path);
    if (asset->video_data) {
      // The film icon stands in until the thumbnailer has the first frame;
      // it stays when the file cannot be read.
      icon = gui->video_icon;
      set_icon_vframe(resources->type_to_icon[GX_ICON_FILM]);
      // Asked for once, when the entry is made; the item id is how apply_thumbnails finds the
      // entry again. An asset without a positive width and height is not queued.
      if (mwindow->preferences && mwindow->preferences->use_thumbnails && gui->thumbnailer &&
          AssetThumbnailer::thumbnail_w(asset->width, asset->height) > 0)
        gui->thumbnailer->request(item_id, asset, edl->session->frame_rate);
    } else if (asset->audio_data) {
      icon = gui->audio_icon;
      set_icon_vframe(resources->type_to_icon[GX_ICON_SOUND]);
    }
    set_icon(icon);
  } else if (clip) {
    set_text(clip->local_session->clip_title);
    icon = gui->clip_icon;
    set_icon(icon);
    set_icon_vframe(mwindow->theme ? mwindow->theme->get_image("clip_icon", 0) : nullptr);
  } else if (plugin) {
    set_text(_(plugin->title ? plugin->title : ""));
    if (plugin->picon) {
      // A picture in plain RGB has no alpha to honour, so its pixmap is opaque. The frame is
      // copied below because the entry deletes icon_frame, while the original stays with the
      // plug-in.
      if (plugin->picon->get_color_model() == GX_RGB888)
        icon = new GX_Pixmap(gui, plugin->picon, PIXMAP_OPAQUE);
      else
        icon = new GX_Pixmap(gui, plugin->picon, PIXMAP_ALPHA);
      icon_frame = new VFrame(*plugin->picon);
      set_icon_vframe(icon_frame);
    } else {
      icon = gui->file_icon;
      set_icon_vframe(resources->type_to_icon[GX_ICON_UNKNOWN]);
    }
    set_icon(icon);
  } else if (label) {
    char text[64];
    EDLSession *session = edl->session;
    Units::totext(text, label->position, session->time_format, session->sample_rate,
                  session->frame_rate, session->frames_per_foot);
    set_text(text);
    icon = gui->file_icon;
    set_icon(icon);
    set_icon_vframe(resources->type_to_icon[GX_ICON_UNKNOWN]);
  }
}

void AssetPicon::set_thumbnail(int w, int h, const unsigned char *rgb) {
  VFrame *frame = new VFrame(nullptr, w, h, GX_RGB888, -1);
  // rgb is packed, w * 3 bytes a row, while the frame is reached through row pointers, so each row
  // is copied on its own.
  for (int y = 0; y < h; y++) memcpy(frame->get_rows()[y], rgb + (size_t)y * w * 3, w * 3);
  GX_Pixmap *pixmap = new GX_Pixmap(gui, w, h);
  pixmap->draw_vframe(frame, 0, 0, w, h, 0, 0);
  // The first thumbnail replaces the window's film icon, which must not be deleted; a later one
  // would replace the entry's own picture.
  if (!shared_icon()) {
    delete icon;
    delete icon_frame;
  }
  icon = pixmap;
  icon_frame = frame;
  set_icon(icon);
  set_icon_vframe(icon_frame);
  has_thumbnail = 1;
}

// ---- Folder list ----

AWindowFolders::AWindowFolders(MWindow *mwindow, AWindowGUI *gui, int x, int y, int w, int h)
    : GX_ListBox(x, y, w, h,
                 mwindow->edl->session->folderlist_format ? LISTBOX_ICONS : LISTBOX_TEXT,
                 &gui->displayed_folders, nullptr, nullptr, 1, 0, 0, LISTBOX_SINGLE, ICON_TOP, 1),
      mwindow(mwindow),
      gui(gui) {
  set_drag_scroll(0);
}

int AWindowFolders::selection_changed() {
  GX_ListBoxItem *picon = get_selection(0, 0);
  if (!picon) return 0;
  EDLSession *session = mwindow->edl->session;
  // strncpy adds no terminator when the name fills the buffer, so the last byte is set by hand.
  strncpy(session->current_folder, picon->get_text(), sizeof(session->current_folder) - 1);
  session->current_folder[sizeof(session->current_folder) - 1] = 0;
  // The background carries the folder's name, so it is redrawn at once, while the refill is posted
  // as a message to the window's loop.
  gui->asset_list->draw_background();
  gui->async_update_assets();
  return 1;
}

int AWindowFolders::button_press_event() {
  int result = GX_ListBox::button_press_event();
  // The list box gets the press first; the menu opens only for a right click inside the list that
  // the box left unused.
  if (!result && get_buttonpress() == 3 && is_event_win() && cursor_inside()) {
    gui->folder_list_menu->update_titles();
    gui->folder_list_menu->activate_menu();
    result = 1;
  }
  return result;
}

// ---- Content list ----

AWindowAssets::AWindowAssets(MWindow *mwindow, AWindowGUI *gui, int x, int y, int w, int h)
    : GX_ListBox(x, y, w, h,
                 mwindow->edl->session->assetlist_format && gui->allow_icons ? LISTBOX_ICONS
                                                                             : LISTBOX_TEXT,
                 gui->displayed_items, nullptr, nullptr, 1, 0, 0, LISTBOX_MULTIPLE, ICON_TOP, 1),
      mwindow(mwindow),
      gui(gui) {
  set_drag_scroll(0);
}

int AWindowAssets::button_press_event() {
  int result = GX_ListBox::button_press_event();
  if (!result && get_buttonpress() == 3 && is_event_win() && cursor_inside()) {
    gui->asset_list_menu->update_titles();
    gui->asset_list_menu->activate_menu();
    result = 1;
  }
  return result;
}

int AWindowAssets::handle_event() {
  // A double click shows the entry's asset or clip in the viewer; plug-ins
  // and labels show nothing.
  AssetPicon *picon = (AssetPicon *)get_selection(0, 0);
  if (!picon) return 0;
  if (gui->plugin_list(gui->current_folder())) return 1;
  if (!picon->asset && !picon->clip) return 1;
  // The viewer's lock and the main window's (its Window menu tick) are
  // taken by the controller, with this window's let go.
  gui->unlock_window();
  mwindow->show_vwindow();
  if (picon->asset)
    mwindow->view_asset(picon->asset);
  else
    mwindow->view_clip(picon->clip);
  gui->lock_window("AWindowAssets::handle_event");
  return 1;
}

int AWindowAssets::selection_changed() {
  // Only a held right button with an entry selected opens a menu here; other selection changes
  // return 0. The folder decides which one: the list menu for plug-ins, the label menu for labels,
  // the item menu for media.
  if (get_button_down() && get_buttonpress() == 3 && get_selection(0, 0)) {
    AssetPicon *picon = (AssetPicon *)get_selection(0, 0);
    const char *folder = gui->current_folder();
    if (!strcasecmp(folder, AEFFECT_FOLDER) || !strcasecmp(folder, VEFFECT_FOLDER) ||
        !strcasecmp(folder, ATRANSITION_FOLDER) || !strcasecmp(folder, VTRANSITION_FOLDER)) {
      gui->asset_list_menu->update_titles();
      gui->asset_list_menu->activate_menu();
    } else if (!strcasecmp(folder, LABEL_FOLDER)) {
      if (picon->label) gui->label_popup->activate_menu();
    } else {
      if (picon->asset || picon->clip) gui->asset_popup->update();
      gui->asset_popup->activate_menu();
    }
    deactivate_selection();
    return 1;
  }
  return 0;
}

int AWindowAssets::draw_background() {
  GX_ListBox::draw_background();
  set_color(GX_WindowBase::get_resources()->audiovideo_color);
  set_font(LARGEFONT);
  const char *folder = gui->current_folder();
  draw_text(get_w() - get_text_width(LARGEFONT, folder) - 4, 30, folder, -1, get_bg_surface());
  return 0;
}

int AWindowAssets::drag_start_event() {
  if (!GX_ListBox::drag_start_event()) return 0;
  MainSession *session = mwindow->session;
  const char *folder = gui->current_folder();
  // DRAG_ASSET stands for each folder that isn't one of the fixed five. Dragging a label returns
  // before current_operation is set, so no operation is announced to the other windows.
  int operation = DRAG_ASSET;
  if (!strcasecmp(folder, AEFFECT_FOLDER))
    operation = DRAG_AUDIO_EFFECT;
  else if (!strcasecmp(folder, VEFFECT_FOLDER))
    operation = DRAG_VIDEO_EFFECT;
  else if (!strcasecmp(folder, ATRANSITION_FOLDER))
    operation = DRAG_AUDIO_TRANSITION;
  else if (!strcasecmp(folder, VTRANSITION_FOLDER))
    operation = DRAG_VIDEO_TRANSITION;
  else if (!strcasecmp(folder, LABEL_FOLDER))
    return 1;
  session->current_operation = operation;
  if (operation == DRAG_ASSET) {
    gui->collect_assets();
  } else {
    // Setting total to 0 forgets the servers of the last drag without deleting them; the list only
    // borrows them.
    session->drag_pluginservers->total = 0;
    for (int i = 0;; i++) {
      AssetPicon *picon = (AssetPicon *)get_selection(0, i);
      if (!picon) break;
      if (picon->plugin) session->drag_pluginservers->append(picon->plugin);
    }
  }
  return 1;
}

int AWindowAssets::drag_motion_event() {
  GX_ListBox::drag_motion_event();
  // One other window's lock at a time, this window's held throughout.
  if (MWindowGUI *main = mwindow->gui) {
    main->lock_window("AWindowAssets::drag_motion_event 1");
    main->drag_motion();
    main->unlock_window();
  }
  if (mwindow->vwindow && mwindow->vwindow->gui) {
    VWindowGUI *viewer = mwindow->vwindow->gui;
    viewer->lock_window("AWindowAssets::drag_motion_event 3");
    viewer->drag_motion();
    viewer->unlock_window();
  }
  if (mwindow->cwindow && mwindow->cwindow->gui) {
    CWindowGUI *compositor = mwindow->cwindow->gui;
    compositor->lock_window("AWindowAssets::drag_motion_event 2");
    compositor->drag_motion();
    compositor->unlock_window();
  }
  return 0;
}

int AWindowAssets::drag_stop_event() {
  int taken = 0;
  // The windows are asked in turn, main window, viewer, compositor, and the first that takes the
  // drop ends the search, so one drop is not used twice.
  if (MWindowGUI *main = mwindow->gui) {
    main->lock_window("AWindowAssets::drag_stop_event 1");
    taken = main->drag_stop();
    main->unlock_window();
  }
  if (!taken && mwindow->vwindow && mwindow->vwindow->gui) {
    VWindowGUI *viewer = mwindow->vwindow->gui;
    viewer->lock_window("AWindowAssets::drag_stop_event 3");
    taken = viewer->drag_stop();
    viewer->unlock_window();
  }
  if (!taken && mwindow->cwindow && mwindow->cwindow->gui) {
    CWindowGUI *compositor = mwindow->cwindow->gui;
    compositor->lock_window("AWindowAssets::drag_stop_event 2");
    taken = compositor->drag_stop();
    compositor->unlock_window();
  }
  if (taken && get_drag_popup()) get_drag_popup()->set_animation(0);
  GX_ListBox::drag_stop_event();
  // Cleared last, so the operation is still set while the other windows handle the drop.
  mwindow->session->current_operation = DRAG_IDLE;
  return 0;
}

int AWindowAssets::column_resize_event() {
  EDLSession *session = mwindow->edl->session;
  // update_assets and apply_thumbnails hand these widths back to the list at each update, so a
  // width not stored here would be lost at the next refresh.
  session->asset_columns[0] = get_column_width(0);
  session->asset_columns[1] = get_column_width(1);
  return 1;
}

// ---- Divider ----

AWindowDivider::AWindowDivider(MWindow *mwindow, AWindowGUI *gui, int x, int y, int w, int h)
    : GX_SubWindow(x, y, w, h), mwindow(mwindow), gui(gui) {}

int AWindowDivider::button_press_event() {
  if (!is_event_win() || !cursor_inside()) return 0;
  // Setting DRAG_PARTITION is what makes the motion and release handlers below act; they ignore
  // events under another operation.
  mwindow->session->current_operation = DRAG_PARTITION;
  return 1;
}

int AWindowDivider::cursor_motion_event() {
  if (mwindow->session->current_operation != DRAG_PARTITION) return 0;
  // The order matters: abins_w takes the new split position, get_awindow_sizes refreshes the
  // theme's coordinates, and reposition_objects moves the widgets to them.
  mwindow->session->abins_w = gui->get_relative_cursor_x();
  mwindow->theme->get_awindow_sizes(gui);
  gui->reposition_objects();
  return 1;
}

int AWindowDivider::button_release_event() {
  if (mwindow->session->current_operation != DRAG_PARTITION) return 0;
  mwindow->session->current_operation = DRAG_IDLE;
  return 1;
}

// ---- The window ----

AWindowGUI::AWindowGUI(MWindow *mwindow, AWindow *awindow)
    : GX_Window(_("Vizavuv: Resources"), mwindow->session->awindow_x, mwindow->session->awindow_y,
                mwindow->session->awindow_w, mwindow->session->awindow_h, 100, 100, 1, 1, 1),
      mwindow(mwindow),
      awindow(awindow) {}

AWindowGUI::~AWindowGUI() {
  // The thumbnailer stops first: it wakes this window.
  delete thumbnailer;
  thumbnailer = nullptr;
  delete asset_popup;
  delete label_popup;
  delete asset_list_menu;
  delete folder_list_menu;
  delete asset_list;
  delete folder_list;
  delete divider;
  // The list boxes are gone by now, so the entries they pointed to can be deleted, and the shared
  // icons follow once no entry uses them. displayed_items[0] and displayed_folders only borrow
  // entries from these lists; deleting through them as well would free the entries twice. The
  // comment items in displayed_items[1] are owned there.
  media_items.remove_all_objects();
  folder_items.remove_all_objects();
  audio_effect_items.remove_all_objects();
  video_effect_items.remove_all_objects();
  audio_transition_items.remove_all_objects();
  video_transition_items.remove_all_objects();
  label_items.remove_all_objects();
  displayed_items[1].remove_all_objects();
  delete folder_icon;
  delete file_icon;
  delete video_icon;
  delete audio_icon;
  delete clip_icon;
}

void AWindowGUI::set_titles(const char *first, const char *second) {
  titles[0] = _(first);
  titles[1] = _(second);
  // column_titles points into the strings in titles. Both are set together because assigning a
  // string may move its text and leave the old pointer stale.
  column_titles[0] = (char *)titles[0].c_str();
  column_titles[1] = (char *)titles[1].c_str();
}

const char *AWindowGUI::current_folder() { return mwindow->edl->session->current_folder; }

ArrayList<AssetPicon *> *AWindowGUI::plugin_list(const char *folder) {
  if (!strcasecmp(folder, AEFFECT_FOLDER)) return &audio_effect_items;
  if (!strcasecmp(folder, VEFFECT_FOLDER)) return &video_effect_items;
  if (!strcasecmp(folder, ATRANSITION_FOLDER)) return &audio_transition_items;
  if (!strcasecmp(folder, VTRANSITION_FOLDER)) return &video_transition_items;
  return nullptr;
}

void AWindowGUI::create_objects() {
  Theme *theme = mwindow->theme;
  GX_Resources *resources = get_resources();
  lock_window("AWindowGUI::create_objects");
  set_titles("Title", "Comments");
  if (VFrame *picture = theme ? theme->get_image("awindow_icon", 0) : nullptr) set_icon(picture);
  // The icons come first: folder entries take folder_icon in their constructor, and update_labels
  // below makes entries that use file_icon.
  file_icon = new GX_Pixmap(this, resources->type_to_icon[GX_ICON_UNKNOWN], PIXMAP_ALPHA);
  folder_icon = new GX_Pixmap(this, resources->type_to_icon[GX_ICON_FOLDER], PIXMAP_ALPHA);
  audio_icon = new GX_Pixmap(this, resources->type_to_icon[GX_ICON_SOUND], PIXMAP_ALPHA);
  video_icon = new GX_Pixmap(this, resources->type_to_icon[GX_ICON_FILM], PIXMAP_ALPHA);
  VFrame *clip_picture = theme ? theme->get_image("clip_icon", 0) : nullptr;
  clip_icon = new GX_Pixmap(
      this, clip_picture ? clip_picture : resources->type_to_icon[GX_ICON_FILM], PIXMAP_ALPHA);
  const char *fixed[AWINDOW_FOLDERS] = {AEFFECT_FOLDER, VEFFECT_FOLDER, ATRANSITION_FOLDER,
                                        VTRANSITION_FOLDER, LABEL_FOLDER};
  for (const char *name : fixed) {
    AssetPicon *picon = new AssetPicon(mwindow, this, name);
    // update_folders drops folders that the project doesn't list; this flag keeps the fixed ones.
    picon->permanent = 1;
    folder_items.append(picon);
  }
  update_labels();
  struct {
    int audio, video, realtime, transition;
    ArrayList<AssetPicon *> *list;
  } plugin_folders[] = {{1, 0, 1, 0, &audio_effect_items},
                        {0, 1, 1, 0, &video_effect_items},
                        {1, 0, 0, 1, &audio_transition_items},
                        {0, 1, 0, 1, &video_transition_items}};
  // Each row is the query for one folder. The plug-in entries are made once here and are not
  // rebuilt by update_assets.
  for (auto &folder : plugin_folders) {
    ArrayList<PluginServer *> plugins;
    mwindow->create_plugindb(folder.audio, folder.video, folder.realtime, folder.transition, 0,
                             plugins);
    for (int i = 0; i < plugins.total; i++) {
      AssetPicon *picon = new AssetPicon(mwindow, this, plugins.values[i]);
      picon->create_objects();
      folder.list->append(picon);
    }
  }
  // Thumbnails come back through a message to this window's thread.
  thumbnail_atom = create_xatom("AWINDOWGUI_THUMBNAILS");
  thumbnailer = new AssetThumbnailer(mwindow->preferences, [this] {
    xatom_event event = {};
    event.message_type = thumbnail_atom;
    event.format = 32;
    send_custom_xatom(&event);
  });
  // The widgets below are built from the coordinates this call leaves in the theme.
  theme->get_awindow_sizes(this);
  add_subwindow(asset_list = new AWindowAssets(mwindow, this, theme->alist_x, theme->alist_y,
                                               theme->alist_w, theme->alist_h));
  add_subwindow(divider = new AWindowDivider(mwindow, this, theme->adivider_x, theme->adivider_y,
                                             theme->adivider_w, theme->adivider_h));
  divider->set_cursor(HSEPARATE_CURSOR);
  add_subwindow(folder_list =
                    new AWindowFolders(mwindow, this, theme->afolders_x, theme->afolders_y,
                                       theme->afolders_w, theme->afolders_h));
  add_subwindow(asset_popup = new AssetPopup(mwindow, this));
  asset_popup->create_objects();
  add_subwindow(label_popup = new LabelPopup(mwindow, this));
  label_popup->create_objects();
  add_subwindow(asset_list_menu = new AssetListMenu(mwindow, this));
  asset_list_menu->create_objects();
  add_subwindow(folder_list_menu = new FolderListMenu(mwindow, this));
  folder_list_menu->create_objects();
  create_custom_xatoms();
  unlock_window();
}

void AWindowGUI::create_custom_xatoms() {
  update_assets_atom = create_xatom("CWINDOWGUI_UPDATE_ASSETS");
}

void AWindowGUI::async_update_assets() {
  xatom_event event = {};
  event.type = 33;
  event.message_type = update_assets_atom;
  event.format = 32;
  send_custom_xatom(&event);
}

int AWindowGUI::recieve_custom_xatoms(xatom_event *event) {
  // The second test matters while the atom is still 0: a message of type 0 would otherwise be
  // taken for a refresh.
  if (event->message_type == update_assets_atom && update_assets_atom) {
    update_assets();
    return 1;
  }
  if (event->message_type == thumbnail_atom && thumbnail_atom) {
    apply_thumbnails();
    return 1;
  }
  return 0;
}

void AWindowGUI::apply_thumbnails() {
  if (!thumbnailer) return;
  bool changed = false;
  // take_done hands over everything finished so far, so one message can cover several pictures and
  // a later one may find none.
  for (AssetThumbnail &thumbnail : thumbnailer->take_done()) {
    if (thumbnail.failed) continue;  // The entry keeps the film icon.
    for (int i = 0; i < media_items.total; i++) {
      AssetPicon *picon = media_items.values[i];
      // Matched by id, as the asset may have left the project or been replaced while its frame was
      // decoded; a picture without an entry is dropped. The asset test keeps clips out, which use
      // item_id for their own ids.
      if (picon->asset && picon->item_id == thumbnail.item_id) {
        picon->set_thumbnail(thumbnail.w, thumbnail.h, thumbnail.rgb.data());
        changed = true;
      }
    }
  }
  // One redraw serves all the new pictures, and the scroll position is passed back so the list
  // doesn't jump.
  if (changed) {
    EDLSession *session = mwindow->edl->session;
    asset_list->update(displayed_items, column_titles, session->asset_columns, 2,
                       asset_list->get_xposition(), asset_list->get_yposition(), -1, 1);
    flush();
  }
}

void AWindowGUI::update_folders() {
  // Marks before sweeping: an entry the project still has is set back to 1 below. One that stood
  // at 1 and isn't found drops to 0 and is removed at the end, unless it is permanent.
  for (int i = 0; i < folder_items.total; i++) folder_items.values[i]->matched--;
  EDL *edl = mwindow->edl;
  for (int i = 0; i < edl->folders.total; i++) {
    const char *name = edl->folders.values[i];
    bool found = false;
    for (int j = 0; j < folder_items.total && !found; j++)
      if (!strcasecmp(folder_items.values[j]->get_text(), name)) {
        folder_items.values[j]->matched = 1;
        found = true;
      }
    if (!found) folder_items.append(new AssetPicon(mwindow, this, name));
  }
  // Walked from the end, so removing entry i doesn't shift those still to be checked.
  for (int i = folder_items.total - 1; i >= 0; i--) {
    AssetPicon *picon = folder_items.values[i];
    if (picon->matched <= 0 && !picon->permanent) folder_items.remove_object_number(i);
  }
}

void AWindowGUI::update_media() {
  EDL *edl = mwindow->edl;
  // Existing entries are kept rather than rebuilt, which also keeps their thumbnails and the order
  // sort_assets gave them; new ones go to the end.
  for (int i = 0; i < media_items.total; i++) media_items.values[i]->matched--;
  for (int i = 0; i < edl->clips.total; i++) {
    EDL *clip = edl->clips.values[i];
    bool found = false;
    for (int j = 0; j < media_items.total && !found; j++) {
      AssetPicon *picon = media_items.values[j];
      if (picon->clip && picon->item_id == clip->id) {
        // The project may now hold another object under the same id, so the pointer is renewed,
        // and the title with it.
        picon->clip = clip;
        picon->set_text(clip->local_session->clip_title);
        picon->matched = 1;
        found = true;
      }
    }
    if (!found) {
      AssetPicon *picon = new AssetPicon(mwindow, this, clip);
      picon->create_objects();
      media_items.append(picon);
    }
  }
  for (Asset *asset = edl->assets->first; asset; asset = asset->next) {
    bool found = false;
    for (int j = 0; j < media_items.total && !found; j++) {
      AssetPicon *picon = media_items.values[j];
      if (picon->asset && picon->item_id == asset->id) {
        // Until here the old pointer was only tested for null, since the asset it named may be
        // gone. Once renewed it can be followed again.
        picon->asset = asset;
        picon->matched = 1;
        found = true;
      }
    }
    if (!found) {
      AssetPicon *picon = new AssetPicon(mwindow, this, asset);
      picon->create_objects();
      media_items.append(picon);
    }
  }
  for (int i = media_items.total - 1; i >= 0; i--)
    if (media_items.values[i]->matched <= 0) media_items.remove_object_number(i);
}

void AWindowGUI::update_labels() {
  // Label entries carry no item id to match by, so they are made anew each time.
  // displayed_items[0] may still name the old ones until copy_picons refills it, so the content
  // list must not be drawn in between.
  label_items.remove_all_objects();
  EDL *edl = mwindow->edl;
  if (!edl || !edl->labels) return;
  for (Label *label = edl->labels->first; label; label = label->next) {
    AssetPicon *picon = new AssetPicon(mwindow, this, label);
    picon->create_objects();
    label_items.append(picon);
  }
}

void AWindowGUI::copy_picons(ArrayList<AssetPicon *> *src, int filter) {
  // Column 0 borrows the entries, so only its count is reset; column 1 owns its comment items and
  // deletes them.
  displayed_items[0].total = 0;
  displayed_items[1].remove_all_objects();
  const char *folder = current_folder();
  for (int i = 0; i < src->total; i++) {
    AssetPicon *picon = src->values[i];
    if (filter) {
      // A clip's folder is in its local session, an asset's in the asset itself. With filter set,
      // an entry with neither is left out; plug-ins and labels are passed in with filter 0.
      const char *in = picon->asset  ? picon->asset->folder
                       : picon->clip ? picon->clip->local_session->folder
                                     : nullptr;
      if (!in || strcasecmp(in, folder)) continue;
    }
    displayed_items[0].append(picon);
    const char *comment = picon->clip    ? picon->clip->local_session->clip_notes
                          : picon->label ? picon->label->textstr
                                         : "";
    // An item is added even for an empty comment, so row i of both columns belongs to the same
    // entry.
    GX_ListBoxItem *item = new GX_ListBoxItem(comment);
    displayed_items[1].append(item);
    picon->set_autoplace_text(1);
    picon->set_autoplace_icon(1);
    item->set_autoplace_text(1);
  }
}

void AWindowGUI::filter_displayed_assets() {
  // Set back to the normal state first, since the label branch below changes both the icons flag
  // and the titles.
  allow_icons = 1;
  set_titles("Title", "Comments");
  const char *folder = current_folder();
  if (ArrayList<AssetPicon *> *plugins = plugin_list(folder)) {
    copy_picons(plugins, 0);
  } else if (!strcasecmp(folder, LABEL_FOLDER)) {
    copy_picons(&label_items, 0);
    set_titles("Time Stamps", "Title");
    allow_icons = 0;
  } else {
    copy_picons(&media_items, 1);
  }
  // The highlight is taken from the session, so it also follows a folder change that did not come
  // from a click in the list.
  for (int i = 0; i < folder_items.total; i++)
    folder_items.values[i]->set_selected(!strcasecmp(folder_items.values[i]->get_text(), folder));
}

void AWindowGUI::update_assets() {
  // The project is read under the main window's lock: the main window's
  // edits and the editors change it on other threads. This window's lock
  // comes first in the program's order, so holding both here cannot block
  // against a thread that holds the main window's.
  MWindowGUI *main = mwindow->gui;
  if (main) main->lock_window("AWindowGUI::update_assets");
  update_folders();
  update_media();
  update_labels();
  filter_displayed_assets();
  if (main) main->unlock_window();
  EDLSession *session = mwindow->edl->session;
  int folder_format = session->folderlist_format ? LISTBOX_ICONS : LISTBOX_TEXT;
  if (folder_list->get_format() != folder_format) folder_list->update_format(folder_format, 0);
  displayed_folders.total = 0;
  for (int i = 0; i < folder_items.total; i++) displayed_folders.append(folder_items.values[i]);
  folder_list->update(&displayed_folders, nullptr, nullptr, 1, folder_list->get_xposition(),
                      folder_list->get_yposition(), -1);
  // Labels force text mode here without changing the setting in the session, so a user who chose
  // icons gets them back with the next folder.
  int asset_format = session->assetlist_format && allow_icons ? LISTBOX_ICONS : LISTBOX_TEXT;
  if (asset_list->get_format() != asset_format) asset_list->update_format(asset_format, 0);
  asset_list->update(displayed_items, column_titles, session->asset_columns, 2,
                     asset_list->get_xposition(), asset_list->get_yposition(), -1, 1);
  flush();
  refreshes++;
}

void AWindowGUI::collect_assets() {
  MainSession *session = mwindow->session;
  // Both lists are emptied first and hold borrowed pointers. Assets and clips are kept apart, and
  // an entry that is neither is passed over.
  session->drag_assets->total = 0;
  session->drag_clips->total = 0;
  for (int i = 0;; i++) {
    AssetPicon *picon = (AssetPicon *)asset_list->get_selection(0, i);
    if (!picon) break;
    if (picon->asset)
      session->drag_assets->append(picon->asset);
    else if (picon->clip)
      session->drag_clips->append(picon->clip);
  }
}

void AWindowGUI::sort_assets() {
  const char *folder = current_folder();
  ArrayList<AssetPicon *> *list = plugin_list(folder);
  // Media of all folders share one list, so sorting one folder sorts the others too. Labels leave
  // list null: the loop is skipped and only the refresh runs.
  if (!list && strcasecmp(folder, LABEL_FOLDER)) list = &media_items;
  // An exchange sort keeps entries with the same text in their order.
  for (bool swapped = list != nullptr; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < list->total; i++) {
      AssetPicon *a = list->values[i], *b = list->values[i + 1];
      a->set_autoplace_icon(1);
      a->set_autoplace_text(1);
      b->set_autoplace_icon(1);
      b->set_autoplace_text(1);
      // strcmp goes by bytes, so "Zoo" comes before "apple". Entries c, a, b become a, b, c in the
      // first pass; the second pass finds nothing to swap and ends the loop.
      if (strcmp(a->get_text(), b->get_text()) > 0) {
        list->values[i] = b;
        list->values[i + 1] = a;
        swapped = true;
      }
    }
  }
  update_assets();
}

void AWindowGUI::toggle_asset_format() {
  EDLSession *session = mwindow->edl->session;
  if (session->assetlist_format == LISTBOX_TEXT)
    session->assetlist_format = LISTBOX_ICONS;
  else if (session->assetlist_format == LISTBOX_ICONS)
    session->assetlist_format = LISTBOX_TEXT;
  // Where icons aren't allowed, as in the labels folder, the result is text mode whichever way the
  // toggle went, and that is stored in the session too.
  if (!allow_icons) session->assetlist_format = LISTBOX_TEXT;
  asset_list->update_format(session->assetlist_format, 1);
}

void AWindowGUI::toggle_folder_format() {
  EDLSession *session = mwindow->edl->session;
  if (session->folderlist_format == LISTBOX_TEXT)
    session->folderlist_format = LISTBOX_ICONS;
  else if (session->folderlist_format == LISTBOX_ICONS)
    session->folderlist_format = LISTBOX_TEXT;
  folder_list->update_format(session->folderlist_format, 1);
}

void AWindowGUI::reposition_objects() {
  Theme *theme = mwindow->theme;
  // The largest x that keeps the divider inside the window. With a window 600 wide and a divider
  // of 5 that is 595, so a drag to 700 stops at 595 and the asset list starts at 600 or further
  // right.
  int l = mwindow->session->awindow_w - theme->adivider_w;
  folder_list->reposition_window(theme->afolders_x, theme->afolders_y,
                                 std::max(1, std::min(theme->afolders_w, l)), theme->afolders_h);
  int divider_x = std::max(0, std::min(theme->adivider_x, l));
  divider->reposition_window(divider_x, theme->adivider_y, theme->adivider_w, theme->adivider_h);
  asset_list->reposition_window(std::max(divider_x + theme->adivider_w, theme->alist_x),
                                theme->alist_y, std::max(1, std::min(theme->alist_w, l)),
                                theme->alist_h);
  flush();
}

int AWindowGUI::resize_event(int w, int h) {
  MainSession *session = mwindow->session;
  session->awindow_x = get_x();
  session->awindow_y = get_y();
  session->awindow_w = w;
  session->awindow_h = h;
  // awindow_w has to hold the new width by now, because reposition_objects reads it, and the
  // theme's sizes are refreshed before the widgets move.
  mwindow->theme->get_awindow_sizes(this);
  mwindow->theme->draw_awindow_bg(this);
  reposition_objects();
  return GX_WindowBase::resize_event(w, h);
}

int AWindowGUI::translation_event() {
  mwindow->session->awindow_x = get_x();
  mwindow->session->awindow_y = get_y();
  return 0;
}

int AWindowGUI::close_event() {
  hide_window();
  mwindow->session->show_awindow = 0;
  // Entered with this window's lock held. It is let go while the main window's is taken for the
  // menu tick, then taken again for the caller.
  unlock_window();
  if (MWindowGUI *main = mwindow->gui) {
    main->lock_window("AWindowGUI::close_event");
    if (main->mainmenu && main->mainmenu->show_awindow)
      main->mainmenu->show_awindow->set_checked(0);
    main->unlock_window();
  }
  lock_window("AWindowGUI::close_event");
  // Runs after show_awindow is cleared, so the session already says hidden when the defaults are
  // saved.
  mwindow->save_defaults();
  return 1;
}

int AWindowGUI::keypress_event() {
  int key = get_keypress();
  if ((key == 'w' || key == 'W') && ctrl_down()) {
    close_event();
    return 1;
  }
  return 0;
}
