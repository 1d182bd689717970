// A field for a name on the disk. The machine's keyboard types capitals,
// which the disk stores as the unshifted letters: whatever case is typed, the
// field holds lower case, the caret left where it was.
export function hold_lower_case(field, on_input) {
  field.spellcheck = false;
  field.setAttribute('autocapitalize', 'none');
  field.addEventListener('input', () => {
    const lower = field.value.toLowerCase();
    if (lower !== field.value) {
      const { selectionStart, selectionEnd } = field;
      field.value = lower;
      field.setSelectionRange(selectionStart, selectionEnd);
    }
    on_input(field.value);
  });
}
