import '@testing-library/jest-dom/vitest';
import { configure } from '@testing-library/react';

// findBy/waitFor wait on the condition itself; the limit only decides how long a failing
// test takes to say so, and a busy machine must not turn a slow render into a failure.
configure({ asyncUtilTimeout: 8000 });
