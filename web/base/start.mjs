// The module the page loads: it starts the page.
import { start_page } from './page.mjs';

start_page();
