/*
 * Runs a command loop on the thread that calls start and lets other threads hand work to it. A
 * sender queues a copy of its command under command_lock, signals next_command and sleeps on the
 * copy's command_done until the loop has stored a result. Deletions travel on a second list,
 * garbage, whose senders do not wait; it is emptied after each command and on wake-ups without
 * one. The texture, shader and pbuffer tables remember what was made for which window, so that it
 * can be reused and is destroyed with that window. table_lock guards these tables and garbage,
 * command_lock the command queue.
 */
#define GL_GLEXT_PROTOTYPES
#include "toolkit/gxsynchronous.h"

#include <GL/gl.h>
#include <stdio.h>
#include <string.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

GX_SynchronousCommand::GX_SynchronousCommand() {
  // Starts at 0, so that the sender's lock waits until the loop unlocks it.
  command_done = new Condition(0, "GX_SynchronousCommand::command_done", 0);
  result = 0;
  command = NONE;
  colormodel = 0;
  show_output = 0;
  frame = 0;
  int1 = int2 = int3 = int4 = 0;
  window_id = -1;
  display = 0;
  win = 0;
  gl_context = 0;
  gl_pixmap = 0;
  close_display = 0;
  delete_when_done = 0;
}

GX_SynchronousCommand::~GX_SynchronousCommand() { delete command_done; }

// Leaves out the display, the X and GLX handles and the two flags, which stay as the constructor
// set them. Deletion records are filled in directly and do not pass through here.
void GX_SynchronousCommand::copy_from(GX_SynchronousCommand *command) {
  this->command = command->command;
  colormodel = command->colormodel;
  show_output = command->show_output;
  frame = command->frame;
  int1 = command->int1;
  int2 = command->int2;
  int3 = command->int3;
  int4 = command->int4;
  window_id = command->window_id;
}

TextureID::TextureID(int window_id, int id, int w, int h, int components) {
  this->window_id = window_id;
  this->id = id;
  this->w = w;
  this->h = h;
  this->components = components;
  // A new record counts as taken by whoever registers it, until release_texture clears the mark.
  in_use = 1;
}

ShaderID::ShaderID(int window_id, unsigned int handle, char *source) {
  this->window_id = window_id;
  this->handle = handle;
  // The record keeps its own copy, freed in the destructor, so the caller's buffer may go after
  // put_shader.
  this->source = strdup(source);
}

ShaderID::~ShaderID() { free(source); }

PBufferID::PBufferID(int window_id, GLXPbuffer pbuffer, GLXContext gl_context,
                     int w, int h) {
  this->window_id = window_id;
  this->pbuffer = pbuffer;
  this->gl_context = gl_context;
  this->w = w;
  this->h = h;
  in_use = 1;
}

GX_Synchronous::GX_Synchronous() : Thread(1, 0, 0) {
  next_command = new Condition(0, "GX_Synchronous::next_command", 0);
  command_lock = new Mutex("GX_Synchronous::command_lock", 0);
  table_lock = new Mutex("GX_Synchronous::table_lock", 0);
  done = 0;
  quitting = 0;
  is_started = 0;
  current_window = 0;
  loop_thread = 0;
  GX_WindowBase::get_resources()->set_synchronous(this);
}

GX_Synchronous::~GX_Synchronous() {
  // Another instance may have registered itself since; its entry is left alone.
  if (GX_WindowBase::get_resources()->get_synchronous() == this)
    GX_WindowBase::get_resources()->set_synchronous(0);
  commands.remove_all_objects();
  garbage.remove_all_objects();
  shader_ids.remove_all_objects();
  texture_ids.remove_all_objects();
  pbuffer_ids.remove_all_objects();
  delete next_command;
  delete command_lock;
  delete table_lock;
}

void GX_Synchronous::create_objects() {}

// No thread of its own: the caller becomes the OpenGL thread.
void GX_Synchronous::start() { run(); }

void GX_Synchronous::run() {
  // Set before is_started, because is_opengl_thread reads loop_thread once that flag is up.
  loop_thread = pthread_self();
  is_started = 1;
  while (!done) {
    // Sleeps until a sender signals. Both queues share this one signal, so a wake-up may find no
    // command and have just garbage to handle.
    next_command->lock("GX_Synchronous::run");
    command_lock->lock("GX_Synchronous::run");
    GX_SynchronousCommand *command = 0;
    if (commands.total) {
      // Taking the first entry and moving the rest down keeps the order of sending, which lets a
      // QUIT come after the commands queued before it.
      command = commands.values[0];
      for (int i = 1; i < commands.total; i++)
        commands.values[i - 1] = commands.values[i];
      commands.total--;
    }
    // Released before the command is handled, so that other threads can queue more during a long
    // one.
    command_lock->unlock();

    if (command) {
      if (command->command == GX_SynchronousCommand::QUIT)
        done = 1;
      else
        handle_command(command);
      // Runs before the sender is answered, so deletions queued by then are finished when
      // send_command returns. After a QUIT it clears the list before the loop ends.
      handle_garbage();
      // Nobody waits for a QUIT from quit(): its record ends here.
      if (command->delete_when_done)
        delete command;
      else
        command->command_done->unlock();
    } else {
      handle_garbage();
    }
  }
  // Anything still queued after the QUIT is answered, not left waiting.
  command_lock->lock("GX_Synchronous::run");
  // No command can be added behind this pass by send_command, which tests quitting and done under
  // the same lock. Each waiting sender gets result 0 and deletes its own record.
  for (int i = 0; i < commands.total; i++) {
    GX_SynchronousCommand *command = commands.values[i];
    if (command->delete_when_done) {
      delete command;
    } else {
      command->result = 0;
      command->command_done->unlock();
    }
  }
  // The list is just emptied: its records were deleted above or now belong to their senders.
  commands.total = 0;
  command_lock->unlock();
  is_started = 0;
}

int GX_Synchronous::is_opengl_thread() {
  // Gives 0 on every thread before run has begun and after it has ended.
  return is_started && pthread_equal(loop_thread, pthread_self());
}

// A subclass with extra command fields overrides this to return its own record type, since
// send_command copies into whatever this creates.
GX_SynchronousCommand *GX_Synchronous::new_command() {
  return new GX_SynchronousCommand;
}

void GX_Synchronous::handle_command(GX_SynchronousCommand *command) {}

// Blocks until the loop has handled a copy of the command; the caller keeps its own record. It
// must not be called on the loop's thread, which would wait for itself. A refused command also
// returns 0, so 0 alone does not tell that it was handled.
int GX_Synchronous::send_command(GX_SynchronousCommand *command) {
  command_lock->lock("GX_Synchronous::send_command");
  // A request sent while the loop is ending would wait for ever.
  if (quitting || done) {
    command_lock->unlock();
    return 0;
  }
  GX_SynchronousCommand *queued = new_command();
  commands.append(queued);
  // Filled after it is appended, which is sound because the loop cannot take it before
  // command_lock is released.
  queued->copy_from(command);
  command_lock->unlock();
  next_command->unlock();

  queued->command_done->lock("GX_Synchronous::send_command");
  int result = queued->result;
  // The loop has let go of the record once command_done is unlocked, so the sender frees it here.
  delete queued;
  return result;
}

// Nobody waits for a QUIT: the loop handles it after what was queued
// before, and the record is freed with the queue if it is never taken.
void GX_Synchronous::quit() {
  command_lock->lock("GX_Synchronous::quit");
  // Set under the same lock as the append, so a request is either queued ahead of the QUIT or
  // refused.
  quitting = 1;
  GX_SynchronousCommand *queued = new_command();
  queued->command = GX_SynchronousCommand::QUIT;
  queued->delete_when_done = 1;
  commands.append(queued);
  command_lock->unlock();
  next_command->unlock();
}

// Hands the record over to the garbage list and returns at once; handle_garbage deletes it later.
void GX_Synchronous::send_garbage(GX_SynchronousCommand *command) {
  table_lock->lock("GX_Synchronous::delete_window");
  garbage.append(command);
  table_lock->unlock();
  next_command->unlock();
}

// Copies the ids and handles out of the window, as the loop may perform the deletion after the
// object is gone.
void GX_Synchronous::delete_window(GX_WindowBase *window) {
  GX_SynchronousCommand *command = new_command();
  command->command = GX_SynchronousCommand::DELETE_WINDOW;
  command->window_id = window->get_id();
  command->display = window->top_level->display;
  command->win = window->win;
  command->gl_context = (GLXContext)window->gl_context;
  // The window object is gone once its destructor returns: the OpenGL
  // thread must not reach it through current_window any more.
  GX_WindowBase *expected = window;
  // Clears current_window if it still is this window. When another window has become current, the
  // exchange fails and that one stays.
  __atomic_compare_exchange_n(&current_window, &expected, (GX_WindowBase *)0,
                              false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  send_garbage(command);
}

// The window itself lives on here, so current_window is not touched.
void GX_Synchronous::delete_pixmap(GX_WindowBase *window, GLXPixmap gl_pixmap,
                                   GLXContext gl_context) {
  GX_SynchronousCommand *command = new_command();
  command->command = GX_SynchronousCommand::DELETE_PIXMAP;
  command->window_id = window->get_id();
  command->display = window->top_level->display;
  command->win = window->win;
  command->gl_pixmap = gl_pixmap;
  command->gl_context = gl_context;
  send_garbage(command);
}

int GX_Synchronous::delete_display(Display *display) {
  int pending = 0;
  // One lock covers both the search and the append. Otherwise the loop could finish the last
  // deletion in between, and both sides would reckon the closing to be theirs.
  table_lock->lock("GX_Synchronous::delete_window");
  for (int i = 0; i < garbage.total; i++)
    if (garbage.values[i]->display == display) pending = 1;
  if (pending) {
    GX_SynchronousCommand *command = new_command();
    // NONE matches no case in handle_garbage, so this record does nothing but close the
    // connection. Being appended last, it comes after the deletions that still use the display.
    command->command = GX_SynchronousCommand::NONE;
    command->display = display;
    command->close_display = 1;
    garbage.append(command);
  }
  table_lock->unlock();
  if (pending) next_command->unlock();
  return pending;
}

void GX_Synchronous::handle_garbage() {
  while (1) {
    table_lock->lock("GX_Synchronous::handle_garbage");
    if (!garbage.total) {
      table_lock->unlock();
      return;
    }
    // The entry stays listed while it is performed, so that a main window
    // closing its connection meanwhile sees it and leaves the closing to
    // this thread. Only this thread removes entries, always the first.
    GX_SynchronousCommand *command = garbage.values[0];
    // Must be released here: delete_window_sync takes table_lock itself, and senders can add
    // entries meanwhile.
    table_lock->unlock();

    switch (command->command) {
      case GX_SynchronousCommand::DELETE_WINDOW:
        delete_window_sync(command);
        break;
      case GX_SynchronousCommand::DELETE_PIXMAP:
        delete_pixmap_sync(command);
        break;
    }
    if (command->close_display) {
      std::lock_guard<std::recursive_mutex> xft(GX_Resources::xft_lock());
      XCloseDisplay(command->display);
    }

    table_lock->lock("GX_Synchronous::handle_garbage");
    // New entries go to the end, so index 0 still holds the command just performed.
    for (int i = 1; i < garbage.total; i++)
      garbage.values[i - 1] = garbage.values[i];
    garbage.total--;
    table_lock->unlock();
    // Freed after it has left the list, because delete_display reads the display of every listed
    // record.
    delete command;
  }
}

void GX_Synchronous::delete_window_sync(GX_SynchronousCommand *command) {
  Display *display = command->display;
  // Texture and program names mean something just within their context, so the window's context
  // has to be current before they are deleted.
  glXMakeCurrent(display, command->win, command->gl_context);

  table_lock->lock("GX_Resources::release_textures");
  // The index advances past records that stay. After a removal the same index is looked at again,
  // as the next record has moved into it.
  for (int i = 0; i < texture_ids.total;) {
    TextureID *record = texture_ids.values[i];
    if (record->window_id == command->window_id) {
      GLuint id = record->id;
      glDeleteTextures(1, &id);
      texture_ids.remove_object_number(i);
    } else {
      i++;
    }
  }
  for (int i = 0; i < shader_ids.total;) {
    ShaderID *record = shader_ids.values[i];
    if (record->window_id == command->window_id) {
      glDeleteProgram(record->handle);
      shader_ids.remove_object_number(i);
    } else {
      i++;
    }
  }
  for (int i = 0; i < pbuffer_ids.total;) {
    PBufferID *record = pbuffer_ids.values[i];
    if (record->window_id == command->window_id) {
      glXDestroyPbuffer(display, record->pbuffer);
      // A pbuffer may carry a context of its own, apart from the window's, which goes with it.
      if (record->gl_context) glXDestroyContext(display, record->gl_context);
      pbuffer_ids.remove_object_number(i);
    } else {
      i++;
    }
  }
  table_lock->unlock();

  // Nothing may stay current on a window about to go.
  glXMakeCurrent(display, None, 0);
  XDestroyWindow(display, command->win);
  if (command->gl_context) glXDestroyContext(display, command->gl_context);
  // Xlib buffers its requests; without the flush the window could stay on the screen until some
  // later call.
  XFlush(display);
}

// A pixmap whose context could not be made has only its GLX pixmap.
void GX_Synchronous::delete_pixmap_sync(GX_SynchronousCommand *command) {
  if (command->gl_context) {
    glXMakeCurrent(command->display, command->win, command->gl_context);
    // The context is released before it is destroyed, since GLX puts off destroying one that is
    // current.
    glXMakeCurrent(command->display, None, 0);
    glXDestroyContext(command->display, command->gl_context);
  }
  glXDestroyPixmap(command->display, command->gl_pixmap);
}

GX_WindowBase *GX_Synchronous::get_window() { return current_window; }

// Gives the id under which the tables file new resources. With no current window it is -1, and
// records filed so are found again while no window is current.
static int current_id(GX_Synchronous *synchronous) {
  return synchronous->current_window ? synchronous->current_window->get_id()
                                     : -1;
}

// Finds a free texture of the current window with exactly this size and component count and marks
// it taken. A 720x480 request does not get a larger texture. -1 tells the caller to create one and
// register it with put_texture.
int GX_Synchronous::get_texture(int w, int h, int components) {
  int window_id = current_id(this);
  table_lock->lock("GX_Resources::get_texture");
  for (int i = 0; i < texture_ids.total; i++) {
    TextureID *record = texture_ids.values[i];
    if (record->w == w && record->h == h && record->components == components &&
        !record->in_use && record->window_id == window_id) {
      record->in_use = 1;
      table_lock->unlock();
      return record->id;
    }
  }
  table_lock->unlock();
  return -1;
}

void GX_Synchronous::put_texture(int id, int w, int h, int components) {
  // Lets the -1 of a failed get_texture be passed in without harm.
  if (id < 0) return;
  int window_id = current_id(this);
  table_lock->lock("GX_Resources::put_texture");
  for (int i = 0; i < texture_ids.total; i++) {
    TextureID *record = texture_ids.values[i];
    // An id already filed for this window is reported and not added twice; its record keeps its
    // old size and in_use mark.
    if (record->window_id == window_id && record->id == id) {
      printf(
          "GX_Synchronous::push_texture: texture exists\n"
          "exists: window=%d id=%d w=%d h=%d\n"
          "new:    window=%d id=%d w=%d h=%d\n",
          record->window_id, record->id, record->w, record->h, window_id, id, w,
          h);
      table_lock->unlock();
      return;
    }
  }
  texture_ids.append(new TextureID(window_id, id, w, h, components));
  table_lock->unlock();
}

// Makes the texture available to get_texture again without deleting it in OpenGL. The caller names
// the window, as a different one may be current by now. An unknown id changes nothing.
void GX_Synchronous::release_texture(int window_id, int id) {
  table_lock->lock("GX_Resources::release_texture");
  for (int i = 0; i < texture_ids.total; i++) {
    TextureID *record = texture_ids.values[i];
    if (record->window_id == window_id && record->id == id) {
      record->in_use = 0;
      break;
    }
  }
  table_lock->unlock();
}

// Looks a program up by its whole source text within the current window. There is no in_use mark
// as for textures: one program can serve several users at once. The caller tells a hit by got_it.
unsigned int GX_Synchronous::get_shader(char *source, int *got_it) {
  int window_id = current_id(this);
  table_lock->lock("GX_Resources::get_shader");
  for (int i = 0; i < shader_ids.total; i++) {
    ShaderID *record = shader_ids.values[i];
    if (record->window_id == window_id && !strcmp(record->source, source)) {
      unsigned int handle = record->handle;
      table_lock->unlock();
      *got_it = 1;
      return handle;
    }
  }
  table_lock->unlock();
  *got_it = 0;
  return 0;
}

// Does not look for duplicates, so it is meant to follow a get_shader that found nothing; of two
// equal sources the first one filed is found.
void GX_Synchronous::put_shader(unsigned int handle, char *source) {
  table_lock->lock("GX_Resources::put_shader");
  shader_ids.append(new ShaderID(current_id(this), handle, source));
  table_lock->unlock();
}

// Searches by handle without regard to the window. Contexts can use equal numbers, so the first
// record listed with that handle is printed.
void GX_Synchronous::dump_shader(unsigned int handle) {
  int found = 0;
  table_lock->lock("GX_Resources::dump_shader");
  for (int i = 0; i < shader_ids.total; i++) {
    if (shader_ids.values[i]->handle == handle) {
      printf("GX_Synchronous::dump_shader\n%s", shader_ids.values[i]->source);
      found = 1;
      break;
    }
  }
  table_lock->unlock();
  if (!found) printf("GX_Synchronous::dump_shader couldn't find %d\n", handle);
}

// Works like get_texture, but also hands back the owning window's id, needed for release_pbuffer,
// and the context. On a miss it returns 0 and leaves both outputs untouched.
GLXPbuffer GX_Synchronous::get_pbuffer(int w, int h, int *window_id,
                                       GLXContext *gl_context) {
  int current = current_id(this);
  table_lock->lock("GX_Resources::release_textures");
  for (int i = 0; i < pbuffer_ids.total; i++) {
    PBufferID *record = pbuffer_ids.values[i];
    if (record->w == w && record->h == h && !record->in_use &&
        record->window_id == current) {
      record->in_use = 1;
      GLXPbuffer result = record->pbuffer;
      *window_id = record->window_id;
      *gl_context = record->gl_context;
      table_lock->unlock();
      return result;
    }
  }
  table_lock->unlock();
  return 0;
}

void GX_Synchronous::put_pbuffer(int w, int h, GLXPbuffer pbuffer,
                                 GLXContext gl_context) {
  int exists = 0;
  table_lock->lock("GX_Resources::release_textures");
  for (int i = 0; i < pbuffer_ids.total; i++) {
    PBufferID *record = pbuffer_ids.values[i];
    // A pbuffer already listed keeps its record and its in_use mark.
    if (record->w == w && record->h == h && record->pbuffer == pbuffer) {
      exists = 1;
      break;
    }
  }
  if (!exists)
    pbuffer_ids.append(
        new PBufferID(current_id(this), pbuffer, gl_context, w, h));
  table_lock->unlock();
}

// The pbuffer stays allocated for the next get_pbuffer of that size, until its window is deleted.
void GX_Synchronous::release_pbuffer(int window_id, GLXPbuffer pbuffer) {
  table_lock->lock("GX_Resources::release_textures");
  for (int i = 0; i < pbuffer_ids.total; i++) {
    PBufferID *record = pbuffer_ids.values[i];
    if (record->window_id == window_id && record->pbuffer == pbuffer) {
      record->in_use = 0;
      break;
    }
  }
  table_lock->unlock();
}
