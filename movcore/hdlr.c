/* Handler reference ("hdlr"): the media handler of a track and the data
 * handler inside its media information. */
#include "movcore/quicktime.h"

#include <string.h>

/* Fills a handler record from one of four presets, loads and stores it in a movie file, and prints
   it. The init functions share one helper that sets only type, subtype and name. Reading and
   writing go through the fields in the same order, so a change to one needs the same change in the
   other. */
static void set_handler(quicktime_hdlr_t *hdlr, const char *type,
                        const char *subtype, const char *name) {
  /* Exactly four bytes go into each code, without the literal's terminator. */
  memcpy(hdlr->component_type, type, 4);
  memcpy(hdlr->component_subtype, subtype, 4);
  strcpy(hdlr->component_name, name);
}

void quicktime_hdlr_init(quicktime_hdlr_t *hdlr) {
  /* The helper leaves version, flags, manufacturer and the component flag fields alone, so they
     get their zeros here. */
  memset(hdlr, 0, sizeof(*hdlr));
  set_handler(hdlr, "mhlr", "vide", "Linux Media Handler");
}

/* Replaces the codes and the name only; the numeric fields keep what they held, so a fresh record
   needs quicktime_hdlr_init first. */
void quicktime_hdlr_init_video(quicktime_hdlr_t *hdlr) {
  set_handler(hdlr, "mhlr", "vide", "Linux Video Media Handler");
}

void quicktime_hdlr_init_audio(quicktime_hdlr_t *hdlr) {
  set_handler(hdlr, "mhlr", "soun", "Linux Sound Media Handler");
}

void quicktime_hdlr_init_data(quicktime_hdlr_t *hdlr) {
  set_handler(hdlr, "dhlr", "alis", "Linux Alias Data Handler");
}

void quicktime_hdlr_delete(quicktime_hdlr_t *hdlr) {}

/* Starts at the version byte: the atom header that the writer puts in front must already have been
   consumed. */
void quicktime_read_hdlr(quicktime_t *file, quicktime_hdlr_t *hdlr) {
  hdlr->version = quicktime_read_char(file);
  hdlr->flags = quicktime_read_int24(file);
  quicktime_read_char32(file, hdlr->component_type);
  quicktime_read_char32(file, hdlr->component_subtype);
  hdlr->component_manufacturer = quicktime_read_int32(file);
  hdlr->component_flags = quicktime_read_int32(file);
  hdlr->component_flag_mask = quicktime_read_int32(file);
  quicktime_read_pascal(file, hdlr->component_name);
}

void quicktime_write_hdlr(quicktime_t *file, quicktime_hdlr_t *hdlr) {
  quicktime_atom_t atom;
  /* The same atom goes to the footer call, so the whole body has to be written between the two. */
  quicktime_atom_write_header(file, &atom, "hdlr");
  quicktime_write_char(file, hdlr->version);
  quicktime_write_int24(file, hdlr->flags);
  quicktime_write_char32(file, hdlr->component_type);
  quicktime_write_char32(file, hdlr->component_subtype);
  quicktime_write_int32(file, hdlr->component_manufacturer);
  quicktime_write_int32(file, hdlr->component_flags);
  quicktime_write_int32(file, hdlr->component_flag_mask);
  quicktime_write_pascal(file, hdlr->component_name);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_hdlr_dump(quicktime_hdlr_t *hdlr) {
  printf("   handler reference (hdlr)\n");
  printf("    version %d\n", hdlr->version);
  printf("    flags %d\n", hdlr->flags);
  /* The precision stops printing after four characters, as the codes need not be terminated. */
  printf("    component_type %.4s\n", hdlr->component_type);
  printf("    component_subtype %.4s\n", hdlr->component_subtype);
  printf("    component_manufacturer %d\n", hdlr->component_manufacturer);
  printf("    component_flags %d\n", hdlr->component_flags);
  printf("    component_flag_mask %d\n", hdlr->component_flag_mask);
  printf("    component_name %s\n", hdlr->component_name);
}
