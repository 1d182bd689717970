// A field for a name on the disk. The machine's keyboard types capitals,
// which the disk stores as the unshifted letters: whatever case is typed, the
// field holds lower case, the caret left where it was.
export function hold_lower_case(field, on_input) {
  field.spellcheck = false;
  field.setAttribute('autocapitalize', 'none');
  field.addEventListener('input', () => {
    const { value, selectionStart, selectionEnd } = field;
    const lower = value.toLowerCase();
    if (lower !== value) {
      // Measured in the lower case: a few capitals (the Turkish İ) become
      // two characters.
      const at = (end) => value.slice(0, end).toLowerCase().length;
      field.value = lower;
      field.setSelectionRange(at(selectionStart), at(selectionEnd));
    }
    on_input(field.value);
  });
}
