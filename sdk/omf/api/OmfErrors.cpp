/*
 * Turns the toolkit's result codes into short English texts through a single switch that keeps no
 * state. The texts are string literals: they last as long as the program, and the caller must
 * neither change nor free them.
 */
#include "sdk/omf/OMF.h"

// Accepts any value and never returns null. A code added to the toolkit needs a case here, or it
// is reported as unknown.
const char* OmfGetErrorString(omfErr_t code) {
  switch (code) {
    case OM_ERR_NONE: return "no error";
    case OM_ERR_BAD_SESSION: return "not an open session";
    // For missing pointers, such as a name or a place for the result; a null object handle has its
    // own code, OM_ERR_NULLOBJECT.
    case OM_ERR_NULL_PARAM: return "a required argument is missing";
    case OM_ERR_BAD_PARAM: return "an argument is out of range";
    case OM_ERR_MEDIA_NOT_INIT: return "the session's media layer is not started";
    case OM_ERR_BAD_FHDL: return "not an open file";
    case OM_ERR_BAD_REVISION: return "a file revision the toolkit does not write";
    // What the component calls return when scopes, transitions or effects are asked of a 1.x file.
    case OM_ERR_NOT_IN_REVISION: return "not available in a file of this revision";
    case OM_ERR_NOT_OMF_FILE: return "not an OMF file";
    case OM_ERR_WRITE_FAILED: return "the file could not be written";
    case OM_ERR_OPEN_FAILED: return "the file could not be created or opened";
    case OM_ERR_READ_FAILED: return "the file could not be read";
    case OM_ERR_FILE_TOO_BIG: return "the file would pass 4 GiB, the limit of its container";
    // 65535 is the largest count that 16 bits can hold.
    case OM_ERR_ARRAY_FULL: return "the list holds 65535 entries already";
    case OM_ERR_BAD_OBJECT: return "not an object of this file";
    case OM_ERR_WRONG_CLASS: return "the object is not of the class this call needs";
    case OM_ERR_NO_DESCRIPTOR: return "the mob has no media descriptor";
    case OM_ERR_TRACK_NOT_FOUND: return "the mob has no track of that id";
    case OM_ERR_DUPLICATE_TRACK: return "the mob has a track of that id already";
    case OM_ERR_DEF_NOT_FOUND: return "no definition of that name in the file";
    case OM_ERR_DEF_EXISTS: return "a definition of that name exists already";
    // OmfSequenceAppend gives this both for a transition at the start and for one right after
    // another transition.
    case OM_ERR_TRANSITION_PLACE: return "a transition must follow a segment";
    case OM_ERR_INDEX: return "index out of range";
    case OM_ERR_CONTAINER_WRITE: return "the container could not write";
    case OM_ERR_BAD_MDHDL: return "not a media handle";
    case OM_ERR_MEDIA_OPEN: return "the media of that file mob is open already";
    case OM_ERR_CODEC_INVALID: return "no codec for that media";
    case OM_ERR_SAMPLE_BUFFER: return "the buffer is smaller than the samples";
    case OM_ERR_MEDIA_MODE: return "the media is not open for that";
    case OM_ERR_NO_MEDIA_DATA: return "the file holds no media data for that mob";
    case OM_ERR_INVALID_OP_CODEC: return "operation not valid on this codec";
    case OM_ERR_INFO_KIND: return "the codec gives no information of that kind";
    case OM_ERR_NULLOBJECT: return "a required object is missing";
    // OmfFindAttribute also uses this when no attribute has the name asked for.
    case OM_ERR_PROP_NOT_PRESENT: return "the object has no such property value";
    case OM_ERR_BAD_PROP: return "property not known";
    case OM_ERR_BAD_TYPE: return "type not known";
    case OM_ERR_BAD_CLASS: return "class not known";
    case OM_ERR_REGISTRATION: return "registered before with another type or parent";
    // Covers both directions: a definition name of 64 characters or more, and a caller's buffer
    // too short for the name to be returned.
    case OM_ERR_VALUE_SIZE: return "the value's size does not fit";
    case OM_ERR_VALUE_RANGE: return "the value is out of its type's range";
    case OM_ERR_NEST_LENGTH: return "a nested scope's slot differs from the scope in length";
    case OM_ERR_NO_MORE_OBJECTS: return "no more objects";
    case OM_ERR_BAD_ITHDL: return "not an iterator handle";
    case OM_ERR_NOMEMORY: return "out of memory";
    case OM_ERR_PROP_CHECK: return "property not valid on this object, type or revision";
    case OM_ERR_BENTO_PROBLEM: return "the container reported an error";
    // Keeps codes without a case of their own printable.
    default: return "unknown error";
  }
}
