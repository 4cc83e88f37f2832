/*
 * Lets the user browse directories and choose a file or a directory, with two extra dialogs for
 * deleting files and making a folder. The small widgets point back to the box and turn their
 * events into calls such as submit_file, submit_dir, update_filter or refresh; the box drives a
 * FileSystem object, whose entries create_tables turns into list columns. The choice lives in
 * directory, filename, current_path and submitted_path, and finish ends the window with 0 for
 * accepted or 1 for cancelled. Size, column layout, sort order, filter and history are also
 * written to the shared resources, from which the next box starts. The two dialogs run on threads
 * of their own that lock the box's window, so code that waits for them must not hold that lock.
 */
#include "toolkit/gxfilebox.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/condition.h"
#include "base/filesystem.h"
#include "base/mutex.h"
#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxscrollbar.h"
#include "toolkit/gxtitle.h"

static GX_Resources *res() { return GX_WindowBase::get_resources(); }

// A missing image set or an empty first entry counts as size 0, so layout code can use the result
// without a test.
static int first_w(VFrame **set) { return set && set[0] ? set[0]->get_w() : 0; }
static int first_h(VFrame **set) { return set && set[0] ? set[0]->get_h() : 0; }

// The limit is fixed, so dst must be a buffer of at least FILEBOX_TEXT bytes.
static void copy(char *dst, const char *src) {
  gx_copy_text(dst, FILEBOX_TEXT, src);
}

// ------------------------------------------------------------ widgets

GX_FileBoxListBox::GX_FileBoxListBox(int x, int y, GX_FileBox *filebox)
    : GX_ListBox(x, y, filebox->get_listbox_w(), filebox->get_listbox_h(y),
                 GX_FileBox::get_display_mode(), filebox->list_column,
                 filebox->column_titles, filebox->column_width,
                 filebox->columns, 0, 0,
                 filebox->select_multiple ? LISTBOX_MULTIPLE : LISTBOX_SINGLE) {
  this->filebox = filebox;
}

// Shows the first selected name in the text box and makes the stored paths match it. Nothing is
// submitted yet: handle_event later reads the name back from the text box, which is why that has
// to be updated here. Without a selection the old values stay.
int GX_FileBoxListBox::selection_changed() {
  int name_column = filebox->column_of_type(FILEBOX_NAME);
  GX_ListBoxItem *item = get_selection(name_column, 0);
  if (!item) return 1;
  FileSystem *fs = filebox->fs;
  char path[FILEBOX_TEXT];
  copy(path, item->get_text());
  filebox->textbox->update(path);
  fs->join_names(path, fs->get_current_dir(), item->get_text());
  fs->extract_dir(filebox->directory, path);
  fs->extract_name(filebox->filename, path);
  copy(filebox->current_path, path);
  copy(filebox->submitted_path, path);
  return 1;
}

int GX_FileBoxListBox::handle_event() {
  char text[FILEBOX_TEXT];
  // Taken into a local buffer because submit_file may rewrite the very text box the string comes
  // from.
  copy(text, filebox->textbox->get_text());
  filebox->submit_file(text, 0);
  return 1;
}

// The widths go to two places: the box's table, which refresh hands back to the list, and the
// resources, from which the next box is set up.
int GX_FileBoxListBox::column_resize_event() {
  for (int i = 0; i < filebox->columns; i++) {
    filebox->column_width[i] = get_column_width(i);
    res()->filebox_columnwidth[i] = filebox->column_width[i];
  }
  return 1;
}

int GX_FileBoxListBox::sort_order_event() {
  // Both values must be stored before refresh, since create_tables reads them to sort the listing.
  filebox->sort_column = get_sort_column();
  filebox->sort_order = get_sort_order();
  res()->filebox_sortcolumn = filebox->sort_column;
  res()->filebox_sortorder = filebox->sort_order;
  filebox->refresh();
  return 1;
}

int GX_FileBoxListBox::move_column_event() {
  filebox->move_column(get_from_column(), get_to_column());
  return 1;
}

// Matches a file whose name sorts at or after the query: "m" matches "movie.avi" but not "a.txt".
// Directories are told apart by their colour alone, so directory_color and file_color have to
// differ for files to be found.
int GX_FileBoxListBox::evaluate_query(int row, char *query) {
  GX_ListBoxItem *item =
      data[filebox->column_of_type(FILEBOX_NAME)].values[row];
  return item->get_color() != res()->directory_color &&
         strcmp(query, item->get_text()) <= 0;
}

GX_FileBoxTextBox::GX_FileBoxTextBox(int x, int y, GX_FileBox *filebox)
    : GX_TextBox(x, y, filebox->get_w() - 50, 1, filebox->filename) {
  this->filebox = filebox;
}

GX_FileBoxDirectoryText::GX_FileBoxDirectoryText(int x, int y,
                                                 GX_FileBox *filebox)
    : GX_TextBox(x, y, filebox->get_w() - 40, 1,
                 filebox->fs->get_current_dir()) {
  this->filebox = filebox;
}

int GX_FileBoxDirectoryText::handle_event() {
  // While the user types, the list follows the directory named so far but
  // the field is left as typed: rewriting it would move the insertion
  // point under the user's fingers.
  enter_directory(0);
  return 0;
}

// Makes the typed directory the listed one. Text that is empty or does not name a directory
// changes nothing, so a half-typed path leaves the list as it is. With rewrite set, the field is
// also replaced by the directory as the FileSystem reports it.
void GX_FileBoxDirectoryText::enter_directory(int rewrite) {
  const char *text = get_text();
  if (!text[0] || !filebox->fs->is_dir(text)) return;
  char path[FILEBOX_TEXT];
  copy(path, text);
  filebox->fs->change_dir(path);
  filebox->refresh();
  // The listed directory is the one a submission is made in.
  copy(filebox->directory, filebox->fs->get_current_dir());
  // The file name is kept while the directory changes: "x.avi" chosen in /a becomes /b/x.avi once
  // /b is entered.
  filebox->fs->join_names(filebox->current_path, filebox->directory,
                          filebox->filename);
  copy(filebox->submitted_path, filebox->current_path);
  if (!rewrite) return;
  copy(path, filebox->fs->get_current_dir());
  size_t len = strlen(path);
  // "/home" becomes "/home/" while "/" stays as it is. The length is tested for room first, and
  // for 0 before the last character is read.
  if (len + 1 < sizeof(path) && (len == 0 || path[len - 1] != '/'))
    strcat(path, "/");
  update(path);
}

int GX_FileBoxDirectoryText::keypress_event() {
  // Return here enters the directory typed, shows it as listed and hands
  // the keyboard to the list; it never submits the box, which would
  // choose the directory as a file.
  if (active && enabled && get_keypress() == RETURN) {
    enter_directory(1);
    top_level->deactivate();
    filebox->listbox->activate();
    return 1;
  }
  return GX_TextBox::keypress_event();
}

GX_FileBoxFilterText::GX_FileBoxFilterText(int x, int y, GX_FileBox *filebox)
    : GX_TextBox(x, y, filebox->get_w() - 50, 1, res()->filebox_filter) {
  this->filebox = filebox;
}

int GX_FileBoxFilterText::handle_event() {
  char text[FILEBOX_TEXT];
  copy(text, get_text());
  filebox->update_filter(text);
  return 1;
}

GX_FileBoxFilterMenu::GX_FileBoxFilterMenu(int x, int y, GX_FileBox *filebox)
    : GX_ListBox(x, y, filebox->get_w() - 30, 120, LISTBOX_TEXT,
                 &filebox->filter_list, 0, 0, 1, 0, 1) {
  this->filebox = filebox;
  set_tooltip("Change the filter");
}

int GX_FileBoxFilterMenu::handle_event() {
  GX_ListBoxItem *item = get_selection(0, 0);
  if (!item) return 1;
  char text[FILEBOX_TEXT];
  copy(text, item->get_text());
  filebox->filter_text->update(text);
  filebox->update_filter(text);
  return 1;
}

GX_FileBoxRecent::GX_FileBoxRecent(GX_FileBox *filebox, int x, int y)
    : GX_ListBox(x, y, 250,
                 GX_ScrollBar::get_span(SCROLL_HORIZ) +
                     filebox->get_text_height(MEDIUMFONT) * 16 + 8,
                 LISTBOX_TEXT, &filebox->recent_dirs, 0, 0, 1, 0, 1) {
  this->filebox = filebox;
}

int GX_FileBoxRecent::handle_event() {
  GX_ListBoxItem *item = get_selection(0, 0);
  if (!item) return 1;
  char text[FILEBOX_TEXT];
  copy(text, item->get_text());
  filebox->submit_dir(text);
  return 1;
}

GX_FileBoxOK::GX_FileBoxOK(GX_FileBox *filebox)
    : GX_OKButton(filebox, filebox->want_directory ? res()->filebox_ok_images
                                                   : res()->ok_images) {
  this->filebox = filebox;
  set_tooltip(filebox->want_directory ? "Descend directory"
                                      : "Submit the file");
}

int GX_FileBoxOK::handle_event() {
  char text[FILEBOX_TEXT];
  copy(text, filebox->textbox->get_text());
  filebox->submit_file(text, 0);
  return 1;
}

GX_FileBoxCancel::GX_FileBoxCancel(GX_FileBox *filebox)
    : GX_CancelButton(filebox) {
  this->filebox = filebox;
  set_tooltip("Cancel the operation");
}

int GX_FileBoxCancel::handle_event() {
  // The folder prompt is ended before the box, because its thread still uses the box.
  filebox->close_new_folder();
  filebox->finish(1);
  return 1;
}

GX_FileBoxButton::GX_FileBoxButton(int x, int y, VFrame **images,
                                   GX_FileBox *filebox, const char *tooltip)
    : GX_Button(x, y, images) {
  this->filebox = filebox;
  set_tooltip(tooltip);
}

GX_FileBoxUseThis::GX_FileBoxUseThis(int x, int y, GX_FileBox *filebox)
    : GX_FileBoxButton(x, y, res()->usethis_button_images, filebox,
                       "Submit the directory") {}

int GX_FileBoxUseThis::handle_event() {
  char text[FILEBOX_TEXT];
  copy(text, filebox->textbox->get_text());
  filebox->submit_file(text, 1);
  return 1;
}

GX_FileBoxUpdir::GX_FileBoxUpdir(int x, int y, GX_FileBox *filebox)
    : GX_FileBoxButton(x, y, res()->filebox_updir_images, filebox,
                       "Up a directory") {}

int GX_FileBoxUpdir::handle_event() {
  // Handled like a name typed by the user: complete joins ".." to the listed directory, and as the
  // result is a directory, submit_file enters it and the box stays open.
  filebox->submit_file("..", 0);
  return 1;
}

GX_FileBoxNewfolder::GX_FileBoxNewfolder(int x, int y, GX_FileBox *filebox)
    : GX_FileBoxButton(x, y, res()->filebox_newfolder_images, filebox,
                       "Create new folder") {}

int GX_FileBoxNewfolder::handle_event() {
  filebox->newfolder_thread->start_new_folder();
  return 1;
}

GX_FileBoxDelete::GX_FileBoxDelete(int x, int y, GX_FileBox *filebox)
    : GX_FileBoxButton(x, y, res()->filebox_delete_images, filebox,
                       "Delete files") {}

int GX_FileBoxDelete::handle_event() {
  // The dialog's thread takes this window's lock while it is built.
  unlock_window();
  filebox->delete_thread->start();
  lock_window("GX_FileBoxDelete::handle_event");
  return 1;
}

GX_FileBoxReload::GX_FileBoxReload(int x, int y, GX_FileBox *filebox)
    : GX_FileBoxButton(x, y, res()->filebox_reload_images, filebox, "Refresh") {
}

int GX_FileBoxReload::handle_event() {
  filebox->refresh();
  return 1;
}

GX_FileBoxIcons::GX_FileBoxIcons(int x, int y, GX_FileBox *filebox)
    : GX_FileBoxButton(x, y, res()->filebox_icons_images, filebox,
                       "Display icons") {}

int GX_FileBoxIcons::handle_event() {
  filebox->create_listbox(filebox->listbox->get_x(), filebox->listbox->get_y(),
                          LISTBOX_ICONS);
  return 1;
}

GX_FileBoxText::GX_FileBoxText(int x, int y, GX_FileBox *filebox)
    : GX_FileBoxButton(x, y, res()->filebox_text_images, filebox,
                       "Display text") {}

int GX_FileBoxText::handle_event() {
  filebox->create_listbox(filebox->listbox->get_x(), filebox->listbox->get_y(),
                          LISTBOX_TEXT);
  return 1;
}

// ------------------------------------------------------------ the box

GX_FileBox::GX_FileBox(int x, int y, const char *init_path, const char *title,
                       const char *caption, int show_all_files,
                       int want_directory, int multiple_files, int h_padding)
    : GX_Window(title, x, y, res()->filebox_w, res()->filebox_h, 10, 10, 1, 0,
                1) {
  fs = new FileSystem;
  // These pointers must start at 0. create_icons deletes the old icons before making new ones, and
  // create_listbox, refresh, update_history, resize_event and close_new_folder test some of the
  // others to learn whether the object exists yet.
  for (auto &icon : icons) icon = 0;
  listbox = 0;
  textbox = 0;
  directory_title = 0;
  recent_popup = 0;
  filter_text = 0;
  filter_popup = 0;
  icon_button = 0;
  text_button = 0;
  folder_button = 0;
  updir_button = 0;
  delete_button = 0;
  reload_button = 0;
  ok_button = 0;
  cancel_button = 0;
  usethis_button = 0;
  newfolder_thread = 0;
  // Indexed by the column's present position, not by its type; column_of_type translates between
  // the two.
  list_column = new ArrayList<GX_ListBoxItem *>[FILEBOX_COLUMNS];
  copy(this->caption, caption);
  copy(current_path, init_path);
  copy(submitted_path, init_path);
  new_path[0] = 0;
  title_text[0] = 0;
  this->want_directory = want_directory;
  select_multiple = multiple_files;
  if (show_all_files) fs->set_show_all();
  fs->complete_path(current_path);
  fs->complete_path(submitted_path);
  fs->extract_dir(directory, current_path);
  fs->extract_name(filename, current_path);

  columns = FILEBOX_COLUMNS;
  for (int i = 0; i < columns; i++) {
    column_type[i] = res()->filebox_columntype[i];
    column_width[i] = res()->filebox_columnwidth[i];
    // Needed because set_column_titles deletes the previous title before it stores a new one.
    column_titles[i] = 0;
  }
  set_column_titles();
  sort_column = res()->filebox_sortcolumn;
  sort_order = res()->filebox_sortorder;

  // A nonzero result is taken to mean that the directory cannot be listed. The box then starts in
  // "~" with no file name.
  if (fs->update(directory)) {
    copy(current_path, "~");
    fs->complete_path(current_path);
    fs->update(current_path);
    copy(directory, fs->get_current_dir());
    filename[0] = 0;
  }
  // -1 asks for a value derived from the OK button: an image 34 pixels high gives a padding of 14.
  if (h_padding == -1) h_padding = first_h(res()->ok_images) - 20;
  this->h_padding = h_padding;
  delete_thread = new GX_DeleteThread(this);
}

GX_FileBox::~GX_FileBox() {
  // The prompt's thread refreshes this box; it goes while the box is whole.
  delete newfolder_thread;
  delete delete_thread;
  delete fs;
  for (int i = 0; i < columns; i++) list_column[i].remove_all_objects();
  delete[] list_column;
  for (auto icon : icons) delete icon;
  filter_list.remove_all_objects();
  recent_dirs.remove_all_objects();
  for (auto t : column_titles) delete[] t;
}

void GX_FileBox::set_column_titles() {
  for (int i = 0; i < columns; i++) {
    delete[] column_titles[i];
    const char *text = columntype_to_text(column_type[i]);
    // A heap copy, since the titles are released with delete[], which must not be given the string
    // constants of columntype_to_text.
    column_titles[i] = new char[strlen(text) + 1];
    strcpy(column_titles[i], text);
  }
}

// The order of the steps matters. The columns are filled before the list box is made, because its
// constructor takes them; the OK button comes before the button that borrows its y; and the rows
// are stacked downwards, the directory line, the list, the name and the filter, each placed from
// the position and height of the one above it.
void GX_FileBox::create_objects() {
  GX_Resources *r = res();
  int top = std::max(20, first_h(r->filebox_text_images));
  create_history();
  if (!want_directory) {
    const char *filters[] = {"*", "[*.ifo][*.vob]", "[*.mp2][*.mp3][*.wav]",
                             "[*.avi][*.mpg][*.m2v][*.m1v][*.mov]", "*.xml"};
    for (const char *f : filters) filter_list.append(new GX_ListBoxItem(f));
    fs->set_filter(r->filebox_filter);
  }
  fs->update(directory);
  create_icons();
  create_tables();

  add_subwindow(ok_button = new GX_FileBoxOK(this));
  if (want_directory) {
    int iw = first_w(r->usethis_button_images);
    add_subwindow(usethis_button = new GX_FileBoxUseThis(
                      get_w() / 2 - iw / 2, ok_button->get_y(), this));
  }
  add_subwindow(cancel_button = new GX_FileBoxCancel(this));
  add_subwindow(new GX_Title(10, 10, caption));

  int x = get_w() - 10, y = 10;
  // Hands out x positions from right to left, through the shared x. In a window 400 wide with
  // images 25 wide the first button is put at 365 and the second at 335, 5 pixels apart. Changing
  // the order of the calls changes the order of the buttons.
  auto place = [&](VFrame **images) {
    x -= first_w(images);
    int result = x;
    x -= 5;
    return result;
  };
  add_subwindow(icon_button = new GX_FileBoxIcons(
                    place(r->filebox_icons_images), y, this));
  add_subwindow(text_button =
                    new GX_FileBoxText(place(r->filebox_text_images), y, this));
  add_subwindow(folder_button = new GX_FileBoxNewfolder(
                    place(r->filebox_newfolder_images), y, this));
  add_subwindow(delete_button = new GX_FileBoxDelete(
                    place(r->filebox_delete_images), y, this));
  add_subwindow(reload_button = new GX_FileBoxReload(
                    place(r->filebox_reload_images), y, this));
  add_subwindow(updir_button = new GX_FileBoxUpdir(
                    place(r->filebox_updir_images), y, this));

  int y1 = top + 13;
  // Made before the directory field because its width decides how much room the field gets. Its
  // own position is provisional; once the field has its final width, it is moved to the field's
  // right edge.
  add_subwindow(recent_popup = new GX_FileBoxRecent(this, 10, y1));
  add_subwindow(directory_title = new GX_FileBoxDirectoryText(10, y1, this));
  directory_title->reposition_window(10, y1,
                                     get_w() - recent_popup->get_w() - 20, 1);
  recent_popup->reposition_window(10 + directory_title->get_w(), y1,
                                  directory_title->get_w(), 200);

  create_listbox(10, y1 + directory_title->get_h() + 5, get_display_mode());
  add_subwindow(textbox = new GX_FileBoxTextBox(
                    10, listbox->get_y() + listbox->get_h() + 10, this));
  if (!want_directory) {
    int fy = textbox->get_y() + textbox->get_h() + 10;
    add_subwindow(filter_text = new GX_FileBoxFilterText(10, fy, this));
    add_subwindow(filter_popup = new GX_FileBoxFilterMenu(
                      10 + filter_text->get_w(), fy, this));
  }
  listbox->activate();
  newfolder_thread = new GX_NewFolderThread(this);
  show_window(1);
}

int GX_FileBox::get_listbox_w() { return get_w() - 20; }

// What remains below y after the padding and the margin for the widgets underneath: a window 480
// high with y 70, padding 14 and margin 110 leaves 286.
int GX_FileBox::get_listbox_h(int y) {
  GX_Resources *r = res();
  return get_h() - y - h_padding -
         (want_directory ? r->dirbox_margin : r->filebox_margin);
}

int GX_FileBox::get_display_mode() { return res()->filebox_mode; }

// A list box gets its display mode when it is constructed, so switching between icons and text
// means replacing the widget. If the mode is the one already shown, nothing happens.
int GX_FileBox::create_listbox(int x, int y, int mode) {
  if (listbox && listbox->get_display_mode() != mode) {
    delete listbox;
    listbox = 0;
    // Must be stored before the new list is made: its constructor reads the mode from the
    // resources, not from the parameter of this method.
    res()->filebox_mode = mode;
  }
  if (listbox) return 0;
  add_subwindow(listbox = new GX_FileBoxListBox(x, y, this));
  listbox->set_sort_column(sort_column, 0);
  listbox->set_sort_order(sort_order, 0);
  listbox->set_allow_drag_column(1);
  return 0;
}

void GX_FileBox::create_icons() {
  for (int i = 0; i < FILEBOX_ICONS; i++) {
    delete icons[i];
    icons[i] = 0;
    VFrame *frame = GX_Resources::type_to_icon[i];
    // Types without a picture keep a null icon, which create_tables passes on to the list items.
    if (frame) icons[i] = new GX_Pixmap(this, frame, PIXMAP_ALPHA);
  }
}

int GX_FileBox::get_icon(const char *path, int is_dir) {
  if (is_dir) return GX_ICON_FOLDER;
  return GX_Resources::suffix_icon(path);
}

// Takes what follows the last dot: "a.tar.gz" gives "gz", ".profile" gives "profile" and "README"
// gives an empty string.
void GX_FileBox::extract_extension(char *out, const char *in) {
  const char *dot = strrchr(in, '.');
  gx_copy_text(out, FILEBOX_TEXT, dot ? dot + 1 : "");
}

// The user can rearrange the columns, so code that needs the names must ask for their position:
// after the name column is dragged from 0 to 2 the answer is 2. An unknown type gives 0, which is
// still a valid index.
int GX_FileBox::column_of_type(int type) {
  for (int i = 0; i < columns; i++)
    if (column_type[i] == type) return i;
  return 0;
}

const char *GX_FileBox::columntype_to_text(int type) {
  switch (type) {
    case FILEBOX_NAME:
      return "File";
    case FILEBOX_SIZE:
      return "Size";
    case FILEBOX_DATE:
      return "Date";
    case FILEBOX_EXTENSION:
      return "Ext.";
  }
  return "";
}

// Rebuilds the columns from the file system. A directory entry adds one item for each of the four
// types, so row n describes the same entry across the columns. This relies on column_type holding
// each type exactly once; with one missing, its items would land in column 0 and shift the rows
// there.
void GX_FileBox::create_tables() {
  static const char *months[] = {"Null", "Jan", "Feb", "Mar", "Apr",
                                 "May",  "Jun", "Jul", "Aug", "Sep",
                                 "Oct",  "Nov", "Dec"};
  GX_Resources *r = res();
  for (int i = 0; i < columns; i++) list_column[i].remove_all_objects();
  fs->set_sort_order(sort_order);
  // The sort column is a position and is range-checked before it indexes column_type; a value
  // outside the table sorts by the first column.
  fs->set_sort_field(
      column_type[sort_column >= 0 && sort_column < columns ? sort_column : 0]);
  fs->update(0);
  char text[FILEBOX_TEXT];
  for (int i = 0; i < fs->total_files(); i++) {
    FileItem *file = fs->get_entry(i);
    int color = file->is_dir ? r->directory_color : r->file_color;
    GX_ListBoxItem *name = new GX_ListBoxItem(
        file->name, icons[get_icon(file->name, file->is_dir)], color);
    // Keeps directories out of the type-to-find search, in line with evaluate_query, which rejects
    // them too.
    if (file->is_dir) name->set_searchable(0);
    list_column[column_of_type(FILEBOX_NAME)].append(name);

    if (file->is_dir)
      text[0] = 0;
    else
      snprintf(text, sizeof(text), "%lld", file->size);
    list_column[column_of_type(FILEBOX_SIZE)].append(
        new GX_ListBoxItem(text, color));

    // Months outside 1 to 12 are mapped to index 0, so the table is not read beyond its 13 names.
    int month = file->month >= 1 && file->month <= 12 ? file->month : 0;
    snprintf(text, sizeof(text), "%s %d, %d", months[month], file->day,
             file->year);
    list_column[column_of_type(FILEBOX_DATE)].append(
        new GX_ListBoxItem(text, r->file_color));

    if (file->is_dir)
      text[0] = 0;
    else
      extract_extension(text, file->name);
    list_column[column_of_type(FILEBOX_EXTENSION)].append(
        new GX_ListBoxItem(text, color));
  }
}

// create_tables removes the items of the previous listing, so the list box has to be given the new
// columns before it is used again. Before the list box exists, just the columns are built. Callers
// on another thread must hold the window lock.
int GX_FileBox::refresh() {
  create_tables();
  if (listbox) {
    listbox->set_master_column(column_of_type(FILEBOX_NAME), 0);
    listbox->update(list_column, column_titles, column_width, columns, 0, 0, -1,
                    1, 1);
  }
  return 0;
}

// Selection 0 is the submitted path, and 1 upwards are the selected rows, so 1 asks the list for
// its selection number 0. A null result marks the end, which is what the loops in delete_files and
// GX_DeleteFile::create_objects stop on. Paths of rows are built in new_path, so the next such
// call overwrites the previous result.
char *GX_FileBox::get_path(int selection) {
  if (selection == 0) return submitted_path;
  if (!listbox) return 0;
  GX_ListBoxItem *item =
      listbox->get_selection(column_of_type(FILEBOX_NAME), selection - 1);
  if (!item) return 0;
  fs->join_names(new_path, directory, item->get_text());
  return new_path;
}

// Turns a typed name into a full path. In /tmp, "a.txt" is first joined to "/tmp/a.txt"; names
// starting with "/" or "~" skip that step. The join goes through a second buffer because out is
// also its input.
void GX_FileBox::complete(char *out, const char *name) {
  copy(out, name);
  if (out[0] && out[0] != '/' && out[0] != '~') {
    char joined[FILEBOX_TEXT];
    fs->join_names(joined, fs->get_current_dir(), out);
    copy(out, joined);
  }
  fs->complete_path(out);
}

void GX_FileBox::finish(int result) { set_done(result); }

void GX_FileBox::close_new_folder() {
  if (!newfolder_thread) return;
  // The prompt's thread may be waiting for this window's lock to refresh
  // the list; waiting for it while holding the lock would never end.
  unlock_window();
  newfolder_thread->interrupt();
  lock_window("GX_FileBox::close_new_folder");
}

// Three outcomes. An empty name in a box for files accepts the directory itself. A directory is
// entered, with the box left open and 1 returned, unless use_this is set. Anything else is
// accepted: the paths are stored, the history is updated, and the box ends with 0. Typing "sub" in
// /tmp thus opens /tmp/sub if that is a directory, and otherwise returns /tmp/sub as the chosen
// file.
int GX_FileBox::submit_file(const char *text_in, int use_this) {
  char text[FILEBOX_TEXT];
  copy(text, text_in);
  if (!text[0] && !want_directory) {
    copy(current_path, directory);
    copy(submitted_path, directory);
    update_history();
    filename[0] = 0;
    close_new_folder();
    finish(0);
    return 0;
  }
  char path[FILEBOX_TEXT];
  // Empty text gets this far just when a directory is wanted, and then stands for the one last
  // entered.
  complete(path, text[0] ? text : directory);
  if (fs->is_dir(path) && !use_this) {
    fs->change_dir(path);
    refresh();
    directory_title->update(fs->get_current_dir());
    copy(current_path, fs->get_current_dir());
    copy(submitted_path, current_path);
    copy(directory, current_path);
    filename[0] = 0;
    // A box for directories shows the entered directory here, so that submitting it needs no
    // further typing; a box for files starts again with an empty name.
    textbox->update(want_directory ? directory : "");
    listbox->reset_query();
    return 1;
  }
  fs->extract_dir(directory, path);
  if (want_directory) {
    filename[0] = 0;
    copy(path, directory);
  } else {
    fs->extract_name(filename, path);
  }
  copy(current_path, path);
  copy(submitted_path, path);
  // Records directory, so it has to come after extract_dir has set that member.
  update_history();
  close_new_folder();
  finish(0);
  return 0;
}

// Jumps to a directory from the recent list. Unlike entering one through submit_file, this keeps
// the file name: "x.avi" with /b gives /b/x.avi, and in a box for files the name stays in the text
// box.
int GX_FileBox::submit_dir(const char *dir) {
  copy(directory, dir);
  fs->join_names(current_path, directory, filename);
  copy(submitted_path, current_path);
  fs->change_dir(directory);
  refresh();
  directory_title->update(fs->get_current_dir());
  textbox->update(want_directory ? fs->get_current_dir() : filename);
  listbox->reset_query();
  return 0;
}

int GX_FileBox::update_filter(const char *filter) {
  fs->set_filter(filter);
  fs->update(0);
  refresh();
  // Remembered for the next box, whose create_objects and filter field both start from this value.
  gx_copy_text(res()->filebox_filter, sizeof(res()->filebox_filter), filter);
  return 0;
}

// Takes one column out and closes the gap towards its new place: with the types A B C D, moving 0
// to 2 gives B C A D. Types and widths have to move together, since both are indexed by position.
// Positions outside the table, or equal ones, change nothing.
int GX_FileBox::move_column(int src, int dst) {
  if (src < 0 || src >= columns || dst < 0 || dst >= columns || src == dst)
    return 0;
  auto move = [&](int *table) {
    int value = table[src];
    if (src < dst)
      for (int i = src; i < dst; i++) table[i] = table[i + 1];
    else
      for (int i = src; i > dst; i--) table[i] = table[i - 1];
    table[dst] = value;
  };
  move(column_type);
  move(column_width);
  for (int i = 0; i < columns; i++) {
    res()->filebox_columntype[i] = column_type[i];
    res()->filebox_columnwidth[i] = column_width[i];
  }
  // The titles are derived from column_type, so they are made anew after the move and before
  // refresh passes them to the list.
  set_column_titles();
  // The listing is made again in the new column order.
  refresh();
  return 0;
}

void GX_FileBox::create_history() {
  recent_dirs.remove_all_objects();
  for (int i = 0; i < FILEBOX_HISTORY_SIZE; i++)
    if (res()->filebox_history[i][0])
      recent_dirs.append(new GX_ListBoxItem(res()->filebox_history[i]));
}

// Puts directory at the front of the recent ones. Slots fill from the end of the table, so the
// newest entry is the used slot with the lowest index: with four slots, visiting a and then b
// leaves two empty slots, b, a. Visiting a again finds it in the last slot, shifts b there and
// puts a before it, so no directory is listed twice.
void GX_FileBox::update_history() {
  char(*history)[GX_FILEBOX_TEXT] = res()->filebox_history;
  int done = 0;
  for (int i = FILEBOX_HISTORY_SIZE - 1; i >= 0 && !done; i--) {
    if (!strcmp(history[i], directory)) {
      // Moved to the front of the used block.
      int j = i;
      while (j > 0 && history[j - 1][0]) {
        memcpy(history[j], history[j - 1], GX_FILEBOX_TEXT);
        j--;
      }
      copy(history[j], directory);
      done = 1;
    } else if (!history[i][0]) {
      copy(history[i], directory);
      done = 1;
    }
  }
  if (!done) {
    // The table is full and the directory is new: the oldest entry, in the last slot, is dropped.
    // Going from the end copies each entry before it is overwritten.
    for (int j = FILEBOX_HISTORY_SIZE - 1; j > 0; j--)
      memcpy(history[j], history[j - 1], GX_FILEBOX_TEXT);
    copy(history[0], directory);
  }
  create_history();
  // The popup shows the items that create_history has just replaced, so it is given the new ones
  // at once.
  if (recent_popup) recent_popup->update(&recent_dirs, 0, 0, 1, 0, 0, -1, 0, 1);
}

// Starts at 1 because 0 is the submitted path, not a selected row. Directories in the selection
// are skipped. The refresh waits until the loop is over, since it replaces the rows from which
// get_path reads the selection.
int GX_FileBox::delete_files() {
  for (int i = 1;; i++) {
    char *path = get_path(i);
    if (!path) break;
    if (fs->is_dir(path)) continue;
    printf("GX_FileBox::delete_files: removing \"%s\"\n", path);
    remove(path);
  }
  refresh();
  return 0;
}

static const char *dialog_title(char *out, const char *title,
                                const char *suffix) {
  // Keeps the part of the title before the first colon: "Program: Load" becomes "Program: Delete".
  // Without a colon the prefix is empty and the title is ": Delete".
  const char *colon = strchr(title, ':');
  size_t len = colon ? (size_t)(colon - title) : 0;
  // The prefix is limited so that the suffix and the final zero still fit into FILEBOX_TEXT bytes.
  len = gx_utf8_fit(title, len, FILEBOX_TEXT - 1 - strlen(suffix));
  memcpy(out, title, len);
  strcpy(out + len, suffix);
  return out;
}

const char *GX_FileBox::get_delete_title() {
  return dialog_title(title_text, title, ": Delete");
}

const char *GX_FileBox::get_newfolder_title() {
  return dialog_title(title_text, title, ": New folder");
}

int GX_FileBox::close_event() {
  close_new_folder();
  finish(1);
  return 1;
}

int GX_FileBox::keypress_event() {
  if (get_keypress() == 'w') {
    if (ctrl_down()) {
      close_new_folder();
      finish(1);
    }
    return 1;
  }
  return 0;
}

int GX_FileBox::resize_event(int w, int h) {
  // The widgets are shifted by the change in size, so this must be computed while get_w and get_h
  // still give the old one; w and h are assigned at the end. Going from 400 x 300 to 500 x 350
  // gives 100 and 50.
  int dw = w - get_w(), dh = h - get_h();
  draw_background(0, 0, w, h);
  flash(1);
  if (usethis_button)
    usethis_button->reposition_window(w / 2 - 50, usethis_button->get_y() + dh);
  if (filter_popup)
    filter_popup->reposition_window(filter_popup->get_x() + dw,
                                    filter_popup->get_y() + dh, w - 30, -1);
  if (filter_text)
    filter_text->reposition_window(filter_text->get_x(),
                                   filter_text->get_y() + dh,
                                   filter_text->get_w() + dw, 1);
  directory_title->reposition_window(directory_title->get_x(),
                                     directory_title->get_y(),
                                     w - recent_popup->get_w() - 20, 1);
  // Follows the directory field, whose new width is needed here, so the field has to be resized
  // first.
  recent_popup->reposition_window(
      directory_title->get_x() + directory_title->get_w(),
      directory_title->get_y());
  textbox->reposition_window(textbox->get_x(), textbox->get_y() + dh,
                             textbox->get_w() + dw, 1);
  listbox->reposition_window(listbox->get_x(), listbox->get_y(),
                             listbox->popup_w + dw, listbox->popup_h + dh);
  GX_Button *buttons[] = {icon_button,   text_button,   folder_button,
                          delete_button, reload_button, updir_button};
  for (GX_Button *b : buttons)
    b->reposition_window(b->get_x() + dw, b->get_y());
  this->w = w;
  this->h = h;
  // The next box is opened at this size.
  res()->filebox_w = w;
  res()->filebox_h = h;
  return 1;
}

// ------------------------------------------------------------ delete dialog

GX_DeleteThread::GX_DeleteThread(GX_FileBox *filebox) {
  this->filebox = filebox;
}

GX_DeleteThread::~GX_DeleteThread() { stop_dialog(); }

GX_WindowBase *GX_DeleteThread::new_gui() {
  // The box is locked just for the pointer query; GX_DeleteFile::create_objects takes the lock
  // again by itself to read the selection.
  filebox->lock_window("GX_DeleteThread::new_gui");
  int x = filebox->get_abs_cursor_x(0), y = filebox->get_abs_cursor_y(0);
  filebox->unlock_window();
  GX_DeleteFile *window = new GX_DeleteFile(filebox, x, y);
  window->create_objects();
  return window;
}

void GX_DeleteThread::handle_done_event(int result) {
  // A nonzero result means the dialog was cancelled. Otherwise the box must be locked, because
  // this runs on the dialog's thread and delete_files works on the box's list.
  if (result) return;
  filebox->lock_window("GX_DeleteThread::handle_done_event");
  filebox->delete_files();
  filebox->unlock_window();
}

GX_DeleteList::GX_DeleteList(GX_FileBox *filebox, int x, int y, int w, int h,
                             ArrayList<GX_ListBoxItem *> *data)
    : GX_ListBox(x, y, w, h, LISTBOX_TEXT, data) {
  this->filebox = filebox;
}

GX_DeleteFile::GX_DeleteFile(GX_FileBox *filebox, int x, int y)
    : GX_Window(filebox->get_delete_title(), x, y, 320, 480, -1, -1, 0, 0, 1) {
  this->filebox = filebox;
  data = new ArrayList<GX_ListBoxItem *>;
}

GX_DeleteFile::~GX_DeleteFile() {
  // The list goes first: it draws from the items.
  while (subwindows && subwindows->total) delete subwindows->values[0];
  data->remove_all_objects();
  delete data;
}

// Works in two phases: the selected paths are collected under the box's lock, then the widgets are
// made under this window's own. The first lock is released before the second is taken, so this
// method does not hold both.
void GX_DeleteFile::create_objects() {
  filebox->lock_window("GX_DeleteFile::create_objects");
  for (int i = 1;; i++) {
    char *path = filebox->get_path(i);
    if (!path) break;
    data->append(new GX_ListBoxItem(path));
  }
  filebox->unlock_window();
  lock_window("GX_DeleteFile::create_objects");
  GX_Title *title;
  add_subwindow(title =
                    new GX_Title(10, 10, "Really delete the following files?"));
  int ok_h = GX_OKButton::calculate_h();
  // The list fills the space between title and buttons. With a title 20 high and a button 30 high,
  // in a window of 480, it starts at 35 and is 480 - 20 - 30 - 35 = 395 high.
  add_subwindow(new GX_DeleteList(filebox, 10, title->get_h() + 15,
                                  get_w() - 20,
                                  get_h() - title->get_h() - ok_h - 35, data));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window(1);
  unlock_window();
}

// ------------------------------------------------------------ new folder

// Joinable, so that the object is never deleted under a thread that is
// still on its way out.
GX_NewFolderThread::GX_NewFolderThread(GX_FileBox *filebox) : Thread(1, 0, 0) {
  this->filebox = filebox;
  window = 0;
  change_lock = new Mutex("GX_NewFolderThread::change_lock");
  // Starts at 1, that is, free: with no prompt ever opened, interrupt passes straight through
  // instead of waiting.
  completion_lock = new Condition(1, "GX_NewFolderThread::completion_lock");
}

GX_NewFolderThread::~GX_NewFolderThread() {
  interrupt();
  // The thread may still be on its way out after releasing the lock.
  join();
  // The locks go last, because run uses both and releases completion_lock in its final statement.
  delete change_lock;
  delete completion_lock;
}

int GX_NewFolderThread::start_new_folder() {
  change_lock->lock("GX_NewFolderThread::start_new_folder");
  // A prompt is already open, so it is raised instead of starting a second one. change_lock keeps
  // its thread from deleting the window in the meantime.
  if (window) {
    window->lock_window("GX_NewFolderThread::start_new_folder");
    window->raise_window(1);
    window->unlock_window();
    change_lock->unlock();
    return 0;
  }
  // Held from here until the end of run, which releases it on the other thread. This is how
  // interrupt can wait for a prompt to finish.
  completion_lock->lock("GX_NewFolderThread::start_new_folder");
  // The last prompt's thread has ended; collect it before starting again.
  join();
  Thread::start();
  change_lock->unlock();
  return 0;
}

void GX_NewFolderThread::run() {
  filebox->lock_window("GX_NewFolderThread::run");
  int x = filebox->get_abs_cursor_x(0), y = filebox->get_abs_cursor_y(0);
  filebox->unlock_window();

  // Held while the window is built, so that start_new_folder and interrupt see either no window or
  // one with its widgets in place.
  change_lock->lock("GX_NewFolderThread::run 1");
  window = new GX_NewFolder(x, y, filebox);
  window->create_objects();
  change_lock->unlock();

  int result = window->run_window();
  if (!result) {
    // The name is read while the prompt window still exists, since it belongs to the text box in
    // it. The box's lock covers the use of fs and later the refresh, but is released around mkdir,
    // so that the box is not blocked while the file system works.
    char path[FILEBOX_TEXT];
    filebox->lock_window("GX_NewFolderThread::run");
    filebox->fs->join_names(path, filebox->fs->get_current_dir(),
                            window->get_text());
    filebox->unlock_window();
    mkdir(path, 0755);
    filebox->lock_window("GX_NewFolderThread::run");
    filebox->refresh();
    filebox->unlock_window();
  }

  // Deleting and clearing happen under the lock, so that another thread cannot pick up the pointer
  // between the two.
  change_lock->lock("GX_NewFolderThread::run 2");
  delete window;
  window = 0;
  change_lock->unlock();
  // Comes after the last use of the box and of the window, because a thread waiting in interrupt
  // goes on from here.
  completion_lock->unlock();
}

// Cancels an open prompt and waits until run is done with it. The result 1 makes run skip the
// creation of the folder. change_lock has to be released before the wait, as run needs it to
// delete the window. Taking completion_lock and giving it straight back is the wait itself, and
// leaves it free for the next prompt.
int GX_NewFolderThread::interrupt() {
  change_lock->lock("GX_NewFolderThread::interrupt");
  if (window) {
    window->lock_window("GX_NewFolderThread::interrupt");
    window->set_done(1);
    window->unlock_window();
  }
  change_lock->unlock();
  completion_lock->lock("GX_NewFolderThread::interrupt");
  completion_lock->unlock();
  return 0;
}

GX_NewFolder::GX_NewFolder(int x, int y, GX_FileBox *filebox)
    : GX_Window(filebox->get_newfolder_title(), x, y, 320, 120, -1, -1, 0, 0,
                1) {
  this->filebox = filebox;
  textbox = 0;
}

void GX_NewFolder::create_objects() {
  lock_window("GX_NewFolder::create_objects");
  add_subwindow(new GX_Title(10, 10, "Enter the name of the folder:"));
  add_subwindow(textbox = new GX_TextBox(10, 30, 300, 1, "Untitled"));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window(1);
  unlock_window();
}

// The text belongs to the text box, so the caller has to use it before this window is deleted.
const char *GX_NewFolder::get_text() { return textbox->get_text(); }
