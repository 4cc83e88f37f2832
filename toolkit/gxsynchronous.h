// The one thread that runs every OpenGL command of the process. Other
// threads queue a command and block until it is handled; the thread keeps
// per-window caches of textures, shader programs and pixel buffers, and
// destroys the OpenGL resources of windows and pixmaps that other threads
// delete. A subclass supplies the commands from code 4 up.
#ifndef TOOLKIT_GXSYNCHRONOUS_H
#define TOOLKIT_GXSYNCHRONOUS_H

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "base/arraylist.h"
#include "base/thread.h"

class Condition;
class Mutex;
class VFrame;
class GX_WindowBase;

class GX_SynchronousCommand {
 public:
  enum { NONE, QUIT, DELETE_WINDOW, DELETE_PIXMAP, LAST_COMMAND };

  GX_SynchronousCommand();
  virtual ~GX_SynchronousCommand();
  // Copies the command and its parameters; a subclass copies its own
  // fields as well and then calls this.
  virtual void copy_from(GX_SynchronousCommand *command);

  Condition *command_done;
  int result;
  int command;
  // Parameters of the subclass's commands.
  int colormodel;
  int show_output;
  VFrame *frame;
  int int1;
  int int2;
  int int3;
  int int4;

  // What DELETE_WINDOW and DELETE_PIXMAP destroy.
  int window_id;
  Display *display;
  Window win;
  GLXContext gl_context;
  GLXPixmap gl_pixmap;
  // Set on the record that closes a main window's connection once the
  // deletions queued before it have used it.
  int close_display;
  // Set on a command that nobody waits for.
  int delete_when_done;
};

class TextureID {
 public:
  TextureID(int window_id, int id, int w, int h, int components);
  int window_id;
  int id;
  int w;
  int h;
  int components;
  int in_use;
};

class ShaderID {
 public:
  ShaderID(int window_id, unsigned int handle, char *source);
  ~ShaderID();
  char *source;
  int window_id;
  unsigned int handle;
};

class PBufferID {
 public:
  PBufferID(int window_id, GLXPbuffer pbuffer, GLXContext gl_context, int w,
            int h);
  GLXPbuffer pbuffer;
  GLXContext gl_context;
  int window_id;
  int w;
  int h;
  int in_use;
};

class GX_Synchronous : public Thread {
 public:
  GX_Synchronous();
  virtual ~GX_Synchronous();

  virtual void create_objects();
  void start();
  void run() override;

  virtual GX_SynchronousCommand *new_command();
  virtual void handle_command(GX_SynchronousCommand *command);

  int send_command(GX_SynchronousCommand *command);
  void quit();
  void delete_window(GX_WindowBase *window);
  void delete_pixmap(GX_WindowBase *window, GLXPixmap gl_pixmap,
                     GLXContext gl_context);
  // Closes the connection after the deletions still queued for it; returns
  // 0 when none is queued and the caller closes it itself.
  int delete_display(Display *display);

  GX_WindowBase *get_window();

  int get_texture(int w, int h, int components);
  void put_texture(int id, int w, int h, int components);
  void release_texture(int window_id, int id);

  unsigned int get_shader(char *source, int *got_it);
  void put_shader(unsigned int handle, char *source);
  void dump_shader(unsigned int handle);

  GLXPbuffer get_pbuffer(int w, int h, int *window_id, GLXContext *gl_context);
  void put_pbuffer(int w, int h, GLXPbuffer pbuffer, GLXContext gl_context);
  void release_pbuffer(int window_id, GLXPbuffer pbuffer);

  // 1 on the thread that runs the loop.
  int is_opengl_thread();

  Condition *next_command;
  Mutex *command_lock;
  Mutex *table_lock;
  int done;
  // Set under command_lock once a QUIT is queued: later requests are not
  // queued, as nothing would take them.
  int quitting;
  ArrayList<GX_SynchronousCommand *> commands;
  int is_started;
  GX_WindowBase *current_window;
  ArrayList<ShaderID *> shader_ids;
  ArrayList<TextureID *> texture_ids;
  ArrayList<PBufferID *> pbuffer_ids;
  ArrayList<GX_SynchronousCommand *> garbage;

 private:
  void handle_garbage();
  void send_garbage(GX_SynchronousCommand *command);
  void delete_window_sync(GX_SynchronousCommand *command);
  void delete_pixmap_sync(GX_SynchronousCommand *command);
  pthread_t loop_thread;
};

#endif
