/* plumb._ufuncs: the operations of plumb's interface tables as numpy
 * generalised universal functions (gufuncs).
 *
 * An operation is described once (OpData) and made into two gufuncs: the
 * operation itself, whose inner loop calls the library's batch entry where
 * the operands allow it and the single entry element by element otherwise,
 * and its fault codes, which call the single entry element by element and
 * give each element's fault code (-1 where it reported none) and module.
 * Every loop runs its calls inside a fault scope of the calling thread
 * (plumb/runtime.h): the library's reports go to that scope, never to the
 * process-wide hook nor to a scope that the host keeps open.
 *
 * What the package offers is an Operation object over the two: it takes
 * numpy arrays, real numbers and lists of them only (an object's own account
 * of its memory is never read: an ndarray subclass is read through a plain
 * ndarray view of its structure, a masked array is refused), refuses types
 * numpy would not cast safely to the interface's own, calls the gufunc, and
 * where an element faulted hands the call to the package's fault path,
 * which raises plumb.Fault naming the first such element.
 *
 * Nothing here computes: the loops move records between numpy's strided
 * operands and the packed records the entries take, and call the entries. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>
#include <structmember.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "plumb/runtime.h"
#include "calls.h"

#ifndef PyDataType_ELSIZE  /* numpy 1.x: the field itself */
#define PyDataType_ELSIZE(descr) ((descr)->elsize)
#endif

#if defined(_MSC_VER)
#define PLUMB_THREAD_LOCAL __declspec(thread)
#else
#define PLUMB_THREAD_LOCAL _Thread_local
#endif

enum {
  MAX_INPUTS = 8,   /* parameters of an entry but its result */
  MAX_DIMS = 3,     /* axes of a record: (n,), (n, n), (2, n, n) */
  MAX_RECORD = 64,  /* elements of a record */
  SCRATCH = 32768,  /* bytes of packed records for one batch call */
  NAME = 64
};

/* ---- the host runtime's fault scopes, from the platform library -------- */

static struct {
  void (*begin)(plumb_FaultScope*);
  void (*end)(plumb_FaultScope*);
  size_t (*query)(const plumb_FaultScope*, plumb_Fault*);
  void (*clear)(plumb_FaultScope*);
} rt;

/* What an Operation's call learns from the loops of its own thread. */
typedef struct {
  int quiet;      /* an Operation is calling: count faults, raise nothing */
  size_t faults;  /* elements (or batch reports) that faulted */
} CallState;
static PLUMB_THREAD_LOCAL CallState state;

/* ---- the description of an operation ------------------------------------ */

typedef struct {
  char name[NAME];
  char kind;         /* 'r' record, 's' scalar (double), 'x' index (uint8_t) */
  int type;          /* numpy type of the operand */
  int ndim;
  npy_intp shape[MAX_DIMS];
  npy_intp count;    /* elements of one record */
  npy_intp itemsize;
  npy_intp bytes;    /* count * itemsize */
  int shared;        /* the batch entry takes one for all elements */
} Arg;

typedef struct {
  char name[NAME];       /* "LR3.Dot" */
  char codes_name[NAME + 8];
  char* doc;
  void (*single)(void);
  int single_form;
  void (*batch)(void);   /* null where the library has no batch entry */
  int batch_form;
  int nin;
  Arg in[MAX_INPUTS];
  char result;           /* 'r' a record through the last pointer, 'd' double,
                            'i' int, 't' text (char*), 's' the record of input
                            `inout`, changed in place */
  Arg out;               /* the gufunc's output */
  Arg code_outs[2];      /* the fault codes' outputs: code, module */
  int inout;
  PyObject* fault_factory;  /* makes the exception a loop raises */
  PyUFuncGenericFunction funcs[1], code_funcs[1];
  void* data[1];
  char types[MAX_INPUTS + 1], code_types[MAX_INPUTS + 2];
} OpData;

/* ---- records between strided operands and packed storage ----------------- */

typedef struct {
  npy_intp outer;         /* bytes from one element to the next */
  const npy_intp* core;   /* bytes along each axis of the record */
  int packed;             /* the record is one run of elements in order */
} Operand;

static int is_packed(const Arg* a, const npy_intp* core) {
  npy_intp want = a->itemsize;
  for (int d = a->ndim - 1; d >= 0; d--) {
    if (a->shape[d] > 1 && core[d] != want) return 0;
    want *= a->shape[d];
  }
  return 1;
}

static void layout(const OpData* op, const Arg* outs, int nout, npy_intp const* steps, Operand* o) {
  const npy_intp* core = steps + op->nin + nout;
  for (int j = 0; j < op->nin + nout; j++) {
    const Arg* a = j < op->nin ? &op->in[j] : &outs[j - op->nin];
    o[j].outer = steps[j];
    o[j].core = core;
    o[j].packed = is_packed(a, core);
    core += a->ndim;
  }
}

/* Copies one record between packed storage and a strided operand, element by
 * element (memmove: in place, both may be the same memory). */
static void move(char* packed, char* strided, const Arg* a, const npy_intp* core, int to_packed) {
  const npy_intp s = a->itemsize;
  npy_intp idx[MAX_DIMS] = {0, 0, 0};
  for (npy_intp e = 0; e < a->count; e++) {
    npy_intp off = 0;
    for (int d = 0; d < a->ndim; d++) off += idx[d] * core[d];
    if (to_packed) memmove(packed + e * s, strided + off, (size_t)s);
    else memmove(strided + off, packed + e * s, (size_t)s);
    for (int d = a->ndim - 1; d >= 0; d--) {
      if (++idx[d] < a->shape[d]) break;
      idx[d] = 0;
    }
  }
}

/* What a fault leaves unwritten is NaN, never what the storage held. */
static void fill_nan(char* packed, const Arg* a) {
  for (npy_intp e = 0; e < a->count; e++) {
    if (a->type == NPY_FLOAT) ((float*)packed)[e] = NAN;
    else ((double*)packed)[e] = NAN;
  }
}

/* ---- faults -------------------------------------------------------------- */

typedef struct {
  size_t count;
  plumb_Fault first;
} Faults;

static void take_fault(plumb_FaultScope* scope, Faults* f) {
  if (f->count == 0) rt.query(scope, &f->first);
  f->count++;
  rt.clear(scope);
}

/* After a loop: an Operation's call counts the faults and raises later,
 * naming the element; a direct call of the gufunc raises now, on its
 * thread, with the GIL taken for it. */
static void note_faults(const OpData* op, const Faults* f) {
  state.faults += f->count;
  if (state.quiet) return;
  PyGILState_STATE gil = PyGILState_Ensure();
  if (!PyErr_Occurred()) {
    PyObject* e = PyObject_CallFunction(op->fault_factory, "snin", op->name,
                                        (Py_ssize_t)(uintptr_t)f->first.module, f->first.code,
                                        (Py_ssize_t)f->count);
    if (e != NULL) {
      PyErr_SetObject((PyObject*)Py_TYPE(e), e);
      Py_DECREF(e);
    }
  }
  PyGILState_Release(gil);
}

/* ---- the loops ------------------------------------------------------------ */

typedef union {
  double d[MAX_RECORD];
  float f[MAX_RECORD];
} Record;

static void set_text(char* out, char* text) {
  /* An object output: numpy holds the GIL for this loop. */
  PyObject** slot = (PyObject**)out;
  PyObject* s = text ? PyUnicode_FromString(text) : (PyErr_NoMemory(), NULL);
  free(text);
  Py_XSETREF(*slot, s ? s : Py_NewRef(Py_None));
}

/* Element by element through the single entry. codes: write each element's
 * fault code and module instead of its result. */
static void run_single(const OpData* op, char** args, npy_intp n, const Operand* o,
                       plumb_FaultScope* scope, Faults* f, int codes) {
  Record buf[MAX_INPUTS], obuf;
  const int nin = op->nin;
  for (npy_intp i = 0; i < n; i++) {
    plumb_Slot a[MAX_INPUTS + 1], r;
    for (int j = 0; j < nin; j++) {
      char* p = args[j] + i * o[j].outer;
      const Arg* arg = &op->in[j];
      if (arg->kind == 'r') {
        if (j == op->inout) continue;
        if (o[j].packed) {
          a[j].p = p;
        } else {
          move((char*)&buf[j], p, arg, o[j].core, 1);
          a[j].p = &buf[j];
        }
      } else if (arg->kind == 's') {
        a[j].d = *(const double*)p;
      } else {
        /* an index beyond uint8_t reaches the entry as 255, outside every record */
        const npy_intp v = *(const npy_intp*)p;
        a[j].u = v >= 0 && v <= 255 ? (uint8_t)v : 255;
      }
    }
    char* out = codes ? NULL : args[nin] + i * o[nin].outer;
    char* target = NULL;
    if (op->result == 'r' || op->result == 's') {
      target = !codes && o[nin].packed ? out : (char*)&obuf;
      if (op->result == 's') {
        const int k = op->inout;
        move(target, args[k] + i * o[k].outer, &op->in[k], o[k].core, 1);
        a[k].p = target;
      } else {
        a[nin].p = target;
      }
    }
    plumb_call(op->single_form, op->single, a, &r);
    const int faulted = rt.query(scope, NULL) != 0;
    if (codes) {
      plumb_Fault fault;
      if (faulted) rt.query(scope, &fault);
      *(npy_int64*)(args[nin] + i * o[nin].outer) = faulted ? fault.code : -1;
      *(npy_intp*)(args[nin + 1] + i * o[nin + 1].outer) = faulted ? (npy_intp)(uintptr_t)fault.module : 0;
      if (faulted) rt.clear(scope);
      if (op->result == 't') free(r.p);
      continue;
    }
    if (faulted) {
      take_fault(scope, f);
      if (op->result == 'r') fill_nan(target, &op->out);
    }
    switch (op->result) {
      case 'r':
      case 's':
        if (target != out) move(target, out, &op->out, o[nin].core, 0);
        break;
      case 'd': *(double*)out = r.d; break;
      case 'i': *(int*)out = r.i; break;
      case 't': set_text(out, (char*)r.p); break;
      default: break;
    }
  }
}

/* Whether the batch entry can take this loop: the arguments it takes once
 * (scalars, the matrix or map of a Map) the same for every element. */
static int batch_fits(const OpData* op, npy_intp n, const Operand* o) {
  if (op->batch == NULL || op->inout >= 0) return 0;
  for (int j = 0; j < op->nin; j++)
    if (op->in[j].shared && o[j].outer != 0 && n > 1) return 0;
  return 1;
}

/* Whole runs through the batch entry: per-element records straight from the
 * operand where they lie packed one after the other, else packed into
 * scratch storage a chunk at a time; the results likewise. */
static void run_batch(const OpData* op, char** args, npy_intp n, const Operand* o,
                      plumb_FaultScope* scope, Faults* f) {
  const int nin = op->nin;
  Record shared[MAX_INPUTS];
  _Alignas(64) char scratch[SCRATCH];
  plumb_Slot a[MAX_INPUTS + 2], r;
  int direct[MAX_INPUTS + 1];
  npy_intp packed_bytes = 0;
  for (int j = 0; j <= nin; j++) {
    const Arg* arg = j < nin ? &op->in[j] : &op->out;
    if (j < nin && arg->shared) {
      char* p = args[j];
      if (arg->kind == 's') {
        a[j].d = *(const double*)p;
      } else if (arg->kind == 'x') {
        const npy_intp v = *(const npy_intp*)p;
        a[j].u = v >= 0 && v <= 255 ? (uint8_t)v : 255;
      } else if (o[j].packed) {
        a[j].p = p;
      } else {
        move((char*)&shared[j], p, arg, o[j].core, 1);
        a[j].p = &shared[j];
      }
      continue;
    }
    direct[j] = o[j].packed && (o[j].outer == arg->bytes || n == 1);
    if (!direct[j]) packed_bytes += arg->bytes;
  }
  npy_intp chunk = packed_bytes ? SCRATCH / packed_bytes : n;
  if (chunk > n) chunk = n;
  for (npy_intp start = 0; start < n; start += chunk) {
    const npy_intp m = n - start < chunk ? n - start : chunk;
    char* s = scratch;
    char* out_scratch = NULL;
    for (int j = 0; j <= nin; j++) {
      const Arg* arg = j < nin ? &op->in[j] : &op->out;
      if (j < nin && arg->shared) continue;
      char* p = args[j] + start * o[j].outer;
      const int slot = j < nin ? j : nin + 1;
      if (direct[j]) {
        a[slot].p = p;
        continue;
      }
      a[slot].p = s;
      if (j < nin) {
        for (npy_intp i = 0; i < m; i++) move(s + i * arg->bytes, p + i * o[j].outer, arg, o[j].core, 1);
      } else {
        out_scratch = s;
      }
      s += m * arg->bytes;
    }
    a[nin].z = (size_t)m;
    plumb_call(op->batch_form, op->batch, a, &r);
    /* a batch reports once, its faulting elements NaN */
    if (rt.query(scope, NULL) != 0) take_fault(scope, f);
    if (out_scratch != NULL) {
      char* p = args[nin] + start * o[nin].outer;
      for (npy_intp i = 0; i < m; i++)
        move(out_scratch + i * op->out.bytes, p + i * o[nin].outer, &op->out, o[nin].core, 0);
    }
  }
}

static void operation_loop(char** args, npy_intp const* dims, npy_intp const* steps, void* data) {
  const OpData* op = data;
  Operand o[MAX_INPUTS + 1];
  layout(op, &op->out, 1, steps, o);
  plumb_FaultScope scope;
  Faults f = {0};
  rt.begin(&scope);
  if (batch_fits(op, dims[0], o)) run_batch(op, args, dims[0], o, &scope, &f);
  else run_single(op, args, dims[0], o, &scope, &f, 0);
  rt.end(&scope);
  if (f.count) note_faults(op, &f);
}

static void codes_loop(char** args, npy_intp const* dims, npy_intp const* steps, void* data) {
  const OpData* op = data;
  Operand o[MAX_INPUTS + 2];
  layout(op, op->code_outs, 2, steps, o);
  plumb_FaultScope scope;
  rt.begin(&scope);
  run_single(op, args, dims[0], o, &scope, NULL, 1);
  rt.end(&scope);
}

/* ---- types ---------------------------------------------------------------- */

/* Whether an operand of type `from` goes to a loop operand of type `to`:
 * floating types where numpy casts them safely (float32 to float64), integer
 * types to an index; never booleans, objects, complex numbers. */
static int accepts(const PyArray_Descr* from, int to) {
  if (from->type_num == to && PyArray_ISNBO(from->byteorder)) return 1;
  PyArray_Descr* want = PyArray_DescrFromType(to);
  int ok;
  if (to == NPY_INTP) ok = (from->kind == 'i' || from->kind == 'u');
  else ok = from->kind == 'f';
  ok = ok && PyArray_CanCastTypeTo((PyArray_Descr*)from, want, NPY_SAFE_CASTING);
  Py_DECREF(want);
  return ok;
}

static const char* type_text(int type) {
  switch (type) {
    case NPY_FLOAT: return "a float32 array";
    case NPY_DOUBLE: return "a float64 array (float32 converts)";
    case NPY_INTP: return "an integer index";
    case NPY_INT: return "an int32 array";
    default: return "an object array";
  }
}

/* The type resolution of the gufuncs themselves, for callers that use them
 * directly: the loop's own types, operands refused unless they cast safely. */
static int resolve_types(PyUFuncObject* ufunc, NPY_CASTING casting, PyArrayObject** operands,
                         PyObject* type_tup, PyArray_Descr** out) {
  (void)casting;
  if (type_tup != NULL) {
    PyErr_Format(PyExc_TypeError, "%s: the types are the interface's own (no dtype= or signature=)", ufunc->name);
    return -1;
  }
  for (int j = 0; j < ufunc->nargs; j++) out[j] = NULL;
  for (int j = 0; j < ufunc->nargs; j++) {
    const int type = (unsigned char)ufunc->types[j];
    if (operands[j] != NULL) {
      const PyArray_Descr* d = PyArray_DESCR(operands[j]);
      int ok;
      if (j < ufunc->nin) {
        ok = accepts(d, type);
      } else {
        PyArray_Descr* loop = PyArray_DescrFromType(type);
        ok = PyArray_CanCastTypeTo(loop, (PyArray_Descr*)d, NPY_SAFE_CASTING);
        Py_DECREF(loop);
      }
      if (!ok) {
        PyErr_Format(PyExc_TypeError, "%s: operand %d must be %s, not %S", ufunc->name, j, type_text(type),
                     (PyObject*)d);
        for (int k = 0; k < j; k++) Py_CLEAR(out[k]);
        return -1;
      }
    }
    out[j] = PyArray_DescrFromType(type);
  }
  return 0;
}

/* ---- the Operation object ------------------------------------------------- */

typedef struct {
  PyObject_HEAD
  vectorcallfunc vectorcall;
  PyObject* dict;
  PyObject* ufunc;     /* the gufunc */
  PyObject* codes;     /* the gufunc of the fault codes */
  PyObject* on_fault;  /* the package's fault path */
  PyObject* doc;       /* the docstring, or a callable that makes it when it is first read */
  OpData* op;          /* owned by the capsule the gufuncs hold */
} OperationObject;

static PyObject* masked_type;  /* numpy.ma.MaskedArray */
static PyObject* out_name;     /* "out" */
static PyObject* out_only;     /* ("out",) */
static const char* const allowed_keywords[] = {"out", "axes", "axis", "keepdims", "order", NULL};

static int is_number(PyObject* x, int integers_only) {
  if (PyBool_Check(x) || PyArray_IsScalar(x, Bool)) return 0;
  if (PyLong_Check(x) || PyArray_IsScalar(x, Integer)) return 1;
  return !integers_only && (PyFloat_Check(x) || PyArray_IsScalar(x, Floating));
}

/* A list or tuple of real numbers (nested as deep as a record is), nothing
 * else: numpy would read an element's __array_interface__ while it converts. */
static int only_numbers(PyObject* x, int integers_only, int depth) {
  if (PyList_Check(x) || PyTuple_Check(x)) {
    if (depth > 32) return 0;
    PyObject* seq = PySequence_Fast(x, "");
    if (seq == NULL) return 0;
    int ok = 1;
    for (Py_ssize_t i = 0; ok && i < PySequence_Fast_GET_SIZE(seq); i++)
      ok = only_numbers(PySequence_Fast_GET_ITEM(seq, i), integers_only, depth + 1);
    Py_DECREF(seq);
    return ok;
  }
  return is_number(x, integers_only);
}

/* An ndarray as its own structure says: a subclass through a plain ndarray
 * view (its data, shape and strides; nothing it says of itself in Python);
 * a masked array refused, its mask never dropped in silence. */
static PyObject* plain_array(const OpData* op, const char* what, PyObject* x) {
  if (PyArray_CheckExact(x)) return Py_NewRef(x);
  const int masked = PyObject_IsInstance(x, masked_type);
  if (masked < 0) return NULL;
  if (masked) {
    PyErr_Format(PyExc_TypeError,
                 "%s: %s is a masked array, which is not taken: compute on the elements you want "
                 "(x.compressed(), x.filled(value)) or on all of them (x.data)", op->name, what);
    return NULL;
  }
  return PyArray_View((PyArrayObject*)x, NULL, &PyArray_Type);
}

/* "a float64 array", "an int64 array": the type of an array as a message names it. */
static PyObject* array_text(PyObject* x) {
  PyObject* name = PyObject_Str((PyObject*)PyArray_DESCR((PyArrayObject*)x));
  if (name == NULL) return NULL;
  const int vowel = PyUnicode_GET_LENGTH(name) > 0 && strchr("aeio", (int)PyUnicode_READ_CHAR(name, 0)) != NULL;
  PyObject* text = PyUnicode_FromFormat("%s %U array", vowel ? "an" : "a", name);
  Py_DECREF(name);
  return text;
}

static PyObject* refuse(const OpData* op, const Arg* a, PyObject* x, const char* extra) {
  if (PyArray_Check(x)) {
    PyObject* given = array_text(x);
    if (given == NULL) return NULL;
    PyErr_Format(PyExc_TypeError, "%s: %s must be %s, not %U%s", op->name, a->name,
                 a->kind == 's' ? "a real number or a float64 array (float32 converts)" : type_text(a->type),
                 given, extra);
    Py_DECREF(given);
  } else {
    PyErr_Format(PyExc_TypeError, "%s: %s must be %s, not %.100s%s", op->name, a->name,
                 a->kind == 's' ? "a real number" : a->kind == 'x' ? "an integer index" : type_text(a->type),
                 Py_TYPE(x)->tp_name, extra);
  }
  return NULL;
}

static PyObject* convert_input(const OperationObject* self, int j, PyObject* x) {
  const OpData* op = self->op;
  const Arg* a = &op->in[j];
  if (PyArray_Check(x) || PyArray_IsScalar(x, Floating) || PyArray_IsScalar(x, ComplexFloating)) {
    /* a numpy floating scalar as the 0-d array of its type: float128 is refused as an array of it is */
    PyObject* arr = PyArray_Check(x) ? plain_array(op, a->name, x) : PyArray_FromScalar(x, NULL);
    if (arr == NULL) return NULL;
    if (!accepts(PyArray_DESCR((PyArrayObject*)arr), a->type)) {
      Py_DECREF(arr);
      return refuse(op, a, x, a->type == NPY_FLOAT ? " (convert explicitly: x.astype(np.float32))" : "");
    }
    return arr;
  }
  if (a->kind == 's' && is_number(x, 0)) return PyNumber_Float(x);
  if (a->kind == 'x' && is_number(x, 1)) {
    int overflow = 0;
    PyObject* i = PyNumber_Index(x);
    if (i == NULL) return NULL;
    const long long v = PyLong_AsLongLongAndOverflow(i, &overflow);
    Py_DECREF(i);
    if (v == -1 && PyErr_Occurred()) return NULL;
    return PyLong_FromLongLong(overflow ? -1 : v);  /* outside every record either way */
  }
  const int sequence = PyList_Check(x) || PyTuple_Check(x);
  if (sequence && j == op->inout)
    return refuse(op, a, x, " (it is changed in place: a writeable array)");
  if ((sequence || (a->kind == 'r' && is_number(x, 0))) && only_numbers(x, a->kind == 'x', 0))
    return PyArray_FromAny(x, PyArray_DescrFromType(a->type), 0, 0, 0, NULL);
  return refuse(op, a, x,
                sequence ? " (a list or tuple of real numbers only)"
                : PyBool_Check(x) || PyUnicode_Check(x) || PyArray_IsScalar(x, Generic) ? ""
                : " (other objects are not read: convert them with np.asarray first)");
}

/* out=: an ndarray (or a tuple of one) that takes the loop's type safely. *user is
 * what to return in place of the view numpy writes through. */
static PyObject* convert_out(const OpData* op, PyObject* x, PyObject** user) {
  if (PyTuple_Check(x)) {
    if (PyTuple_GET_SIZE(x) != 1) {
      PyErr_Format(PyExc_TypeError, "%s: out must be one array, not a tuple of %zd", op->name, PyTuple_GET_SIZE(x));
      return NULL;
    }
    x = PyTuple_GET_ITEM(x, 0);
  }
  if (x == Py_None) return Py_NewRef(x);
  if (!PyArray_Check(x)) {
    PyErr_Format(PyExc_TypeError, "%s: out must be a numpy array, not %.100s", op->name, Py_TYPE(x)->tp_name);
    return NULL;
  }
  PyObject* arr = plain_array(op, "out", x);
  if (arr == NULL) return NULL;
  const PyArray_Descr* d = PyArray_DESCR((PyArrayObject*)arr);
  PyArray_Descr* loop = PyArray_DescrFromType(op->out.type);
  const int kind_ok = op->out.type == NPY_OBJECT ? d->kind == 'O' : op->out.type == NPY_INT ? d->kind == 'i' : d->kind == 'f';
  const int ok = kind_ok && PyArray_CanCastTypeTo(loop, (PyArray_Descr*)d, NPY_SAFE_CASTING);
  Py_DECREF(loop);
  if (!ok) {
    PyObject* given = array_text(arr);
    if (given != NULL) {
      PyErr_Format(PyExc_TypeError, "%s: out must be %s, not %U", op->name,
                   op->out.type == NPY_FLOAT ? "a float32 or float64 array" : type_text(op->out.type), given);
      Py_DECREF(given);
    }
    Py_DECREF(arr);
    return NULL;
  }
  if (arr != x) *user = x;
  return arr;
}

static PyObject* operation_vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
  OperationObject* self = (OperationObject*)callable;
  const OpData* op = self->op;
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  if (nargs != op->nin) {
    PyErr_Format(PyExc_TypeError, "%s takes %d argument%s, not %zd", op->name, op->nin, op->nin == 1 ? "" : "s", nargs);
    return NULL;
  }
  if (nkw > 5) {
    PyErr_Format(PyExc_TypeError, "%s: too many keyword arguments", op->name);
    return NULL;
  }
  PyObject* stack[MAX_INPUTS + 6];
  Py_ssize_t filled = 0;
  PyObject* user_out = NULL;
  PyObject* result = NULL;
  PyObject* names = kwnames;
  int own_names = 0, has_out = 0;
  for (; filled < nargs; filled++) {
    stack[filled] = convert_input(self, (int)filled, args[filled]);
    if (stack[filled] == NULL) goto done;
  }
  for (Py_ssize_t k = 0; k < nkw; k++, filled++) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    PyObject* value = args[nargs + k];
    int known = 0;
    for (const char* const* a = allowed_keywords; *a; a++) known |= PyUnicode_CompareWithASCIIString(key, *a) == 0;
    if (!known) {
      if (PyUnicode_CompareWithASCIIString(key, "where") == 0)
        PyErr_Format(PyExc_TypeError, "%s: where= is not taken (numpy's generalised ufuncs have none): "
                     "select from the result with np.where", op->name);
      else
        PyErr_Format(PyExc_TypeError, "%s: no keyword argument %R (out=, axes=, axis=, keepdims=, order= are "
                     "taken; the types are the interface's own)", op->name, key);
      goto done;
    }
    if (PyUnicode_Compare(key, out_name) == 0) {
      stack[filled] = convert_out(op, value, &user_out);
      has_out = stack[filled] != Py_None;
    } else {
      stack[filled] = Py_NewRef(value);
    }
    if (stack[filled] == NULL) goto done;
  }
  if (op->inout >= 0 && !has_out) {
    /* Set changes its record in place: that record is the output */
    PyObject* target = stack[op->inout];
    if (!PyArray_Check(target)) {
      refuse(op, &op->in[op->inout], target, " (it is changed in place: a writeable array)");
      goto done;
    }
    const PyArray_Descr* d = PyArray_DESCR((PyArrayObject*)target);
    PyArray_Descr* loop = PyArray_DescrFromType(op->out.type);
    const int same = accepts(d, op->out.type) && PyArray_CanCastTypeTo(loop, (PyArray_Descr*)d, NPY_SAFE_CASTING);
    Py_DECREF(loop);
    if (!same) {
      refuse(op, &op->in[op->inout], target, " (it is changed in place)");
      goto done;
    }
    PyObject* t = convert_out(op, target, &user_out);
    if (t == NULL) goto done;
    own_names = 1;
    if (user_out == NULL && args[op->inout] != target) user_out = args[op->inout];
    if (nkw == 0) {
      names = Py_NewRef(out_only);
    } else {
      /* an out=None given: replace it; else add out= */
      names = NULL;
      for (Py_ssize_t k = 0; k < nkw; k++)
        if (PyUnicode_Compare(PyTuple_GET_ITEM(kwnames, k), out_name) == 0) {
          Py_SETREF(stack[nargs + k], t);
          t = NULL;
          names = Py_NewRef(kwnames);
        }
      if (names == NULL) {
        names = PyTuple_New(nkw + 1);
        if (names == NULL) {
          Py_DECREF(t);
          goto done;
        }
        for (Py_ssize_t k = 0; k < nkw; k++) PyTuple_SET_ITEM(names, k, Py_NewRef(PyTuple_GET_ITEM(kwnames, k)));
        PyTuple_SET_ITEM(names, nkw, Py_NewRef(out_name));
      }
    }
    if (t != NULL) stack[filled++] = t;
  }
  const CallState outer = state;
  state.quiet = 1;
  state.faults = 0;
  result = PyObject_Vectorcall(self->ufunc, stack, (size_t)nargs, names);
  const size_t faults = state.faults;
  state = outer;
  if (result != NULL && faults) {
    PyObject* positional = PyTuple_New(nargs);
    PyObject* keywords = PyDict_New();
    if (positional && keywords) {
      for (Py_ssize_t j = 0; j < nargs; j++) PyTuple_SET_ITEM(positional, j, Py_NewRef(stack[j]));
      const Py_ssize_t nnames = names ? PyTuple_GET_SIZE(names) : 0;
      for (Py_ssize_t k = 0; k < nnames; k++)
        PyDict_SetItem(keywords, PyTuple_GET_ITEM(names, k), stack[nargs + k]);
      PyObject* user = user_out ? user_out : result;
      PyObject* r = PyObject_CallFunctionObjArgs(self->on_fault, callable, positional, keywords, user, NULL);
      Py_XDECREF(r);  /* the fault path raises */
      if (r != NULL) PyErr_SetString(PyExc_SystemError, "plumb: the fault path returned");
    }
    Py_XDECREF(positional);
    Py_XDECREF(keywords);
    Py_CLEAR(result);
  }
  if (result != NULL && user_out != NULL) Py_SETREF(result, Py_NewRef(user_out));
done:
  for (Py_ssize_t k = 0; k < filled; k++) Py_XDECREF(stack[k]);
  if (own_names) Py_XDECREF(names);
  return result;
}

static void operation_dealloc(PyObject* o) {
  OperationObject* self = (OperationObject*)o;
  Py_XDECREF(self->dict);
  Py_XDECREF(self->ufunc);
  Py_XDECREF(self->codes);
  Py_XDECREF(self->on_fault);
  Py_XDECREF(self->doc);
  Py_TYPE(o)->tp_free(o);
}

static PyObject* operation_repr(PyObject* o) {
  const OperationObject* self = (const OperationObject*)o;
  PyObject* sig = PyObject_GetAttrString(self->ufunc, "signature");
  PyObject* r = PyUnicode_FromFormat("<plumb operation %s %S>", self->op->name, sig ? sig : Py_None);
  Py_XDECREF(sig);
  return r;
}

static PyMemberDef operation_members[] = {
    {"ufunc", T_OBJECT, offsetof(OperationObject, ufunc), READONLY,
     "the generalised ufunc itself (faults raise plumb.Fault without the element)"},
    {"codes", T_OBJECT, offsetof(OperationObject, codes), READONLY,
     "the gufunc of each element's fault code (-1 for none) and reporting module"},
    {NULL, 0, 0, 0, NULL}};

static PyObject* operation_signature(PyObject* o, void* unused) {
  (void)unused;
  return PyObject_GetAttrString(((OperationObject*)o)->ufunc, "signature");
}

/* help() texts take the reference pages apart: made when first read. */
static PyObject* operation_get_doc(PyObject* o, void* unused) {
  (void)unused;
  OperationObject* self = (OperationObject*)o;
  if (self->doc == NULL) Py_RETURN_NONE;
  if (!PyUnicode_Check(self->doc) && PyCallable_Check(self->doc)) {
    PyObject* text = PyObject_CallNoArgs(self->doc);
    if (text == NULL) return NULL;
    Py_SETREF(self->doc, text);
  }
  return Py_NewRef(self->doc);
}

static int operation_set_doc(PyObject* o, PyObject* value, void* unused) {
  (void)unused;
  OperationObject* self = (OperationObject*)o;
  Py_XSETREF(self->doc, Py_XNewRef(value));
  return 0;
}

static PyGetSetDef operation_getset[] = {
    {"signature", operation_signature, NULL, "the core signature: (3),(3)->()", NULL},
    {"__doc__", operation_get_doc, operation_set_doc, NULL, NULL},
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, NULL, NULL},
    {NULL, NULL, NULL, NULL, NULL}};

static PyTypeObject OperationType = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "plumb._ufuncs.Operation",
    .tp_basicsize = sizeof(OperationObject),
    .tp_dealloc = operation_dealloc,
    .tp_vectorcall_offset = offsetof(OperationObject, vectorcall),
    .tp_repr = operation_repr,
    .tp_call = PyVectorcall_Call,
    .tp_getattro = PyObject_GenericGetAttr,
    .tp_setattro = PyObject_GenericSetAttr,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL,
    .tp_doc = "An operation of a plumb interface table over numpy arrays: a generalised ufunc.",
    .tp_members = operation_members,
    .tp_getset = operation_getset,
    .tp_dictoffset = offsetof(OperationObject, dict),
};

/* ---- making operations ----------------------------------------------------- */

static void free_opdata(PyObject* capsule) {
  OpData* op = PyCapsule_GetPointer(capsule, "plumb.OpData");
  if (op == NULL) return;
  Py_XDECREF(op->fault_factory);
  free(op->doc);
  free(op);
}

/* (name, kind, numpy type, shape, shared) */
static int parse_arg(PyObject* arg_tuple, Arg* a, const char* what) {
  const char *name, *kind;
  PyObject* shape;
  int type, shared;
  if (!PyArg_ParseTuple(arg_tuple, "ssiO!p", &name, &kind, &type, &PyTuple_Type, &shape, &shared)) return -1;
  if (strlen(name) >= NAME || strlen(kind) != 1 || !strchr("rsx", kind[0]) || PyTuple_GET_SIZE(shape) > MAX_DIMS) {
    PyErr_Format(PyExc_ValueError, "plumb._ufuncs: bad %s %R", what, arg_tuple);
    return -1;
  }
  strcpy(a->name, name);
  a->kind = kind[0];
  a->type = type;
  a->ndim = (int)PyTuple_GET_SIZE(shape);
  a->count = 1;
  for (int d = 0; d < a->ndim; d++) {
    a->shape[d] = PyLong_AsSsize_t(PyTuple_GET_ITEM(shape, d));
    if (a->shape[d] < 1) {
      PyErr_Format(PyExc_ValueError, "plumb._ufuncs: bad shape in %R", arg_tuple);
      return -1;
    }
    a->count *= a->shape[d];
  }
  PyArray_Descr* d = PyArray_DescrFromType(type);
  if (d == NULL) return -1;
  a->itemsize = PyDataType_ELSIZE(d);
  Py_DECREF(d);
  a->bytes = a->count * a->itemsize;
  a->shared = shared;
  if (a->count > MAX_RECORD || (a->kind == 'r' && type != NPY_FLOAT && type != NPY_DOUBLE) ||
      (a->kind == 's' && (type != NPY_DOUBLE || a->ndim)) || (a->kind == 'x' && (type != NPY_INTP || a->ndim))) {
    PyErr_Format(PyExc_ValueError, "plumb._ufuncs: %s %R is no record, scalar or index this module moves", what, arg_tuple);
    return -1;
  }
  return 0;
}

static void core_text(char* text, size_t size, const Arg* a) {
  size_t at = (size_t)snprintf(text, size, "(");
  for (int d = 0; d < a->ndim && at < size; d++)
    at += (size_t)snprintf(text + at, size - at, d ? ",%zd" : "%zd", (Py_ssize_t)a->shape[d]);
  if (at < size) snprintf(text + at, size - at, ")");
}

static PyObject* make_ufunc(OpData* op, PyObject* capsule, int codes, const char* signature) {
  PyObject* u = PyUFunc_FromFuncAndDataAndSignature(
      codes ? op->code_funcs : op->funcs, op->data, codes ? op->code_types : op->types, 1, op->nin,
      codes ? 2 : 1, PyUFunc_None, codes ? op->codes_name : op->name,
      codes ? "each element's fault code (-1 for none) and the module that reported it" : op->doc, 0, signature);
  if (u == NULL) return NULL;
  ((PyUFuncObject*)u)->type_resolver = resolve_types;
  ((PyUFuncObject*)u)->obj = Py_NewRef(capsule);  /* keeps op alive as long as the gufunc */
  return u;
}

static const char operation_doc[] =
    "operation(name, doc, single, single_form, batch, batch_form, inputs, result, inout, fault_factory, on_fault)\n"
    "doc: the docstring, or a callable that makes it when it is first read.\n"
    "An Operation over an entry: inputs [(name, kind 'r'|'s'|'x', numpy type, shape, shared)], result\n"
    "(kind 'r'|'d'|'i'|'t'|'s', numpy type, shape), the forms' indices into forms.";

static PyObject* make_operation(PyObject* module, PyObject* args) {
  (void)module;
  const char* name;
  PyObject* doc;
  unsigned long long single, batch;
  int single_form, batch_form, inout;
  PyObject *inputs, *result_spec, *fault_factory, *on_fault;
  if (!PyArg_ParseTuple(args, "sOKiKiO!O!iOO", &name, &doc, &single, &single_form, &batch, &batch_form,
                        &PyList_Type, &inputs, &PyTuple_Type, &result_spec, &inout, &fault_factory, &on_fault))
    return NULL;
  if (rt.begin == NULL) {
    PyErr_SetString(PyExc_RuntimeError, "plumb._ufuncs: runtime() was not called");
    return NULL;
  }
  if (strlen(name) >= NAME || PyList_GET_SIZE(inputs) > MAX_INPUTS || !single || single_form < 0 ||
      single_form >= PLUMB_CALL_FORMS || (batch && (batch_form < 0 || batch_form >= PLUMB_CALL_FORMS))) {
    PyErr_Format(PyExc_ValueError, "plumb._ufuncs: bad operation %s", name);
    return NULL;
  }
  OpData* op = calloc(1, sizeof(OpData));
  if (op == NULL) return PyErr_NoMemory();
  PyObject* capsule = PyCapsule_New(op, "plumb.OpData", free_opdata);
  if (capsule == NULL) {
    free(op);
    return NULL;
  }
  OperationObject* self = NULL;
  strcpy(op->name, name);
  snprintf(op->codes_name, sizeof op->codes_name, "%s.codes", name);
  op->doc = malloc(2 * NAME + 64);
  if (op->doc) snprintf(op->doc, 2 * NAME + 64, "The generalised ufunc of %s: help(plumb.%s) has its text.", name, name);
  op->single = (void (*)(void))(uintptr_t)single;
  op->single_form = single_form;
  op->batch = batch ? (void (*)(void))(uintptr_t)batch : NULL;
  op->batch_form = batch_form;
  op->nin = (int)PyList_GET_SIZE(inputs);
  op->inout = inout;
  op->fault_factory = Py_NewRef(fault_factory);
  op->funcs[0] = operation_loop;
  op->code_funcs[0] = codes_loop;
  op->data[0] = op;
  char signature[512], part[64];
  signature[0] = 0;
  for (int j = 0; j < op->nin; j++) {
    if (parse_arg(PyList_GET_ITEM(inputs, j), &op->in[j], "input") < 0) goto fail;
    op->types[j] = op->code_types[j] = (char)op->in[j].type;
    core_text(part, sizeof part, &op->in[j]);
    if (j) strcat(signature, ",");
    strcat(signature, part);
  }
  {
    const char* kind;
    int type;
    PyObject* shape;
    if (!PyArg_ParseTuple(result_spec, "siO!", &kind, &type, &PyTuple_Type, &shape)) goto fail;
    if (strlen(kind) != 1 || !strchr("rdits", kind[0]) ||
        (kind[0] == 's' && (inout < 0 || inout >= op->nin || op->in[inout].kind != 'r')) ||
        (kind[0] != 's' && inout != -1)) {
      PyErr_Format(PyExc_ValueError, "plumb._ufuncs: bad result of %s", name);
      goto fail;
    }
    op->result = kind[0];
    PyObject* out = Py_BuildValue("(ssiOi)", "result", kind[0] == 'r' || kind[0] == 's' ? "r" : "s",
                                  kind[0] == 'r' || kind[0] == 's' ? type : NPY_DOUBLE, shape, 0);
    if (out == NULL || parse_arg(out, &op->out, "result") < 0) {
      Py_XDECREF(out);
      goto fail;
    }
    Py_DECREF(out);
    op->out.type = type;  /* int and object results keep their own type */
    if (type == NPY_INT || type == NPY_OBJECT) op->out.itemsize = op->out.bytes = type == NPY_INT ? sizeof(int) : sizeof(PyObject*);
    op->types[op->nin] = (char)type;
    core_text(part, sizeof part, &op->out);
    strcat(signature, "->");
    strcat(signature, part);
  }
  op->code_types[op->nin] = NPY_INT64;
  op->code_types[op->nin + 1] = NPY_INTP;
  op->code_outs[0].itemsize = op->code_outs[0].bytes = 8;
  op->code_outs[1].itemsize = op->code_outs[1].bytes = sizeof(npy_intp);
  op->code_outs[0].count = op->code_outs[1].count = 1;
  self = PyObject_New(OperationObject, &OperationType);
  if (self == NULL) goto fail;
  self->vectorcall = operation_vectorcall;
  self->dict = PyDict_New();
  self->op = op;
  self->on_fault = Py_NewRef(on_fault);
  self->doc = Py_NewRef(doc);
  self->ufunc = make_ufunc(op, capsule, 0, signature);
  self->codes = NULL;
  if (self->ufunc == NULL || self->dict == NULL) goto fail;
  {
    char code_signature[512];
    char* arrow = strstr(signature, "->");
    snprintf(code_signature, sizeof code_signature, "%.*s->(),()", (int)(arrow - signature), signature);
    self->codes = make_ufunc(op, capsule, 1, code_signature);
    if (self->codes == NULL) goto fail;
  }
  Py_DECREF(capsule);
  return (PyObject*)self;
fail:
  Py_XDECREF(self);
  Py_DECREF(capsule);
  return NULL;
}

static PyObject* set_runtime(PyObject* module, PyObject* args) {
  (void)module;
  unsigned long long begin, end, query, clear;
  if (!PyArg_ParseTuple(args, "KKKK", &begin, &end, &query, &clear)) return NULL;
  if (!begin || !end || !query || !clear) {
    PyErr_SetString(PyExc_ValueError, "plumb._ufuncs: the fault scope functions are missing");
    return NULL;
  }
  rt.begin = (void (*)(plumb_FaultScope*))(uintptr_t)begin;
  rt.end = (void (*)(plumb_FaultScope*))(uintptr_t)end;
  rt.query = (size_t (*)(const plumb_FaultScope*, plumb_Fault*))(uintptr_t)query;
  rt.clear = (void (*)(plumb_FaultScope*))(uintptr_t)clear;
  Py_RETURN_NONE;
}

static PyMethodDef methods[] = {
    {"operation", make_operation, METH_VARARGS, operation_doc},
    {"runtime", set_runtime, METH_VARARGS,
     "runtime(begin, end, query, clear): the addresses of plumb_fault_scope_begin ... _clear"},
    {NULL, NULL, 0, NULL}};

static struct PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "plumb._ufuncs",
                                        "The operations of plumb's tables as numpy generalised ufuncs.", -1,
                                        methods, NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit__ufuncs(void) {
  import_array();
  import_umath();
  if (PyType_Ready(&OperationType) < 0) return NULL;
  PyObject* m = PyModule_Create(&module_def);
  if (m == NULL) return NULL;
  PyObject* ma = PyImport_ImportModule("numpy.ma");
  masked_type = ma ? PyObject_GetAttrString(ma, "MaskedArray") : NULL;
  Py_XDECREF(ma);
  out_name = PyUnicode_InternFromString("out");
  out_only = out_name ? PyTuple_Pack(1, out_name) : NULL;
  PyObject* forms = PyTuple_New(PLUMB_CALL_FORMS);
  if (masked_type == NULL || out_only == NULL || forms == NULL) goto fail;
  for (int k = 0; k < PLUMB_CALL_FORMS; k++) PyTuple_SET_ITEM(forms, k, PyUnicode_FromString(plumb_call_codes[k]));
  if (PyModule_AddObject(m, "forms", forms) < 0) goto fail;
  Py_INCREF(&OperationType);
  if (PyModule_AddObject(m, "Operation", (PyObject*)&OperationType) < 0) goto fail;
  if (PyModule_AddIntConstant(m, "MAX_RECORD", MAX_RECORD) < 0) goto fail;
  return m;
fail:
  Py_DECREF(m);
  return NULL;
}
